// The one place that reloads the document. Session expiry and platform-wide
// revocation end with a reload; tests install their own reloader to observe it.

type Reloader = () => void;

const defaultReloader: Reloader = () => {
  window.location.reload();
};

let reloader: Reloader = defaultReloader;

export function reloadDocument(): void {
  reloader();
}

/** Replaces the reloader; returns a function that restores the previous one. */
export function setDocumentReloader(next: Reloader): () => void {
  const previous = reloader;
  reloader = next;
  return () => {
    reloader = previous;
  };
}
