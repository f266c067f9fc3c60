// What a page allocated, from Chromium's sampling heap profiler (through a developer tools protocol session),
// collected objects included: the benchmarks that count garbage read it.
import type { CDPSession } from 'playwright-core';

interface ProfileNode {
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
  selfSize: number;
  children: ProfileNode[];
}

export interface Allocations {
  bytes: number;
  /** Bytes by the function that allocated them (its own allocations, not its callees'). */
  by: Map<string, number>;
  /** The profile as the protocol gave it (a `.heapprofile` for Chromium's developer tools). */
  profile: unknown;
}

/** What the page allocated while `work` ran; the session's `HeapProfiler` must be enabled. */
export async function allocationsDuring(cdp: CDPSession, work: () => Promise<void>, samplingInterval = 512): Promise<Allocations> {
  await cdp.send('HeapProfiler.startSampling', {
    samplingInterval,
    includeObjectsCollectedByMajorGC: true,
    includeObjectsCollectedByMinorGC: true,
  } as never);
  await work();
  const { profile } = (await cdp.send('HeapProfiler.stopSampling')) as { profile: { samples: { size: number }[]; head: ProfileNode } };
  const by = new Map<string, number>();
  const walk = (node: ProfileNode) => {
    const frame = node.callFrame;
    const here = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}:${frame.columnNumber}`;
    by.set(here, (by.get(here) ?? 0) + node.selfSize);
    for (const child of node.children) walk(child);
  };
  walk(profile.head);
  return { bytes: profile.samples.reduce((sum, sample) => sum + sample.size, 0), by, profile };
}

/** The `count` functions that allocated most, heaviest first. */
export function heaviestAllocators(allocations: Allocations, count: number): [string, number][] {
  return [...allocations.by].sort((a, b) => b[1] - a[1]).slice(0, count);
}
