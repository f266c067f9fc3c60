// Counts renders of the voice views' rows and cards while a test or benchmark switches it on, to show that a
// person talking redraws only that person. Off, it costs one test of a flag per render.
export const renderProbe = { enabled: false, counts: new Map<string, number>() };

export function noteRender(name: string): void {
  if (renderProbe.enabled) renderProbe.counts.set(name, (renderProbe.counts.get(name) ?? 0) + 1);
}
