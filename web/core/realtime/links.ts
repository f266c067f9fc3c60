import type { NotificationRecord } from '../notifications/model';

// What the event handlers reach outside web/core besides voice (which is `voice/voiceEngine.ts`): the
// desktop notification bridge (web/desktop). The start-up module installs it; until then desktop
// notifications have nowhere to go and are left out (a page outside the desktop host shows none).

export interface RealtimeLinks {
  /** Hands a new notification to the desktop notification bridge, which decides whether it is shown. */
  showDesktopNotification?: (notification: NotificationRecord) => Promise<unknown> | void;
}

let links: RealtimeLinks = {};

/** Installs the links (replacing any before); returns a function that removes them again. */
export function setRealtimeLinks(next: RealtimeLinks): () => void {
  links = next;
  return () => {
    if (links === next) links = {};
  };
}

export function realtimeLinks(): RealtimeLinks {
  return links;
}
