/**
 * What the service's logic needs from the realtime hub. The hub itself (sockets, protocol, groups) lives above
 * this layer and is installed into the service at start-up; until then events go nowhere.
 */

/** Who receives an event: every connection of the named users and every connection in the named groups, each once. */
export interface Audience {
  users?: Iterable<string>;
  groups?: Iterable<string>;
  /** Only connections whose user passes this test receive the event. */
  filter?: (userId: string) => boolean;
}

/** A payload, or a function that builds it for each receiving user (reaction flags differ per viewer). */
export type EventPayload = unknown | ((userId: string) => unknown);

export interface EventHub {
  /** Sends one event; answers how many connections it reached. */
  send(to: Audience, event: string, payload: EventPayload): number;
  /** Whether the user has a connection that finished its handshake. */
  isOnline(userId: string): boolean;
  /** Takes every connection of a user out of a group (membership or access lost). */
  removeUserFromGroup(userId: string, group: string): void;
  /** Ends connections (all, or one user's) with a close message; answers how many. */
  drop(options: { userId?: string; allowReconnect: boolean; error?: string }): number;
  connectionCount(): number;
}

/** The hub of a service that has not started listening: nobody is connected. */
export const idleHub: EventHub = {
  send: () => 0,
  isOnline: () => false,
  removeUserFromGroup: () => {},
  drop: () => 0,
  connectionCount: () => 0,
};
