// Deletions seen while a history request of the same channel or conversation is under way. The service may
// have built its answer before the deletion, so the loader leaves these messages out of what it stores.
// Not shown anywhere: a module-level record that lives only as long as the requests.

const watches = new Map<string, Set<Set<string>>>();

/** Starts recording deletions for `key`; the returned function stops and gives the ids seen. */
export function watchDeletions(key: string): () => Set<string> {
  const seen = new Set<string>();
  let forKey = watches.get(key);
  if (!forKey) watches.set(key, (forKey = new Set()));
  forKey.add(seen);
  return () => {
    forKey.delete(seen);
    if (forKey.size === 0 && watches.get(key) === forKey) watches.delete(key);
    return seen;
  };
}

export function noteDeletedMessage(key: string, messageId: string): void {
  const forKey = watches.get(key);
  if (forKey) for (const seen of forKey) seen.add(messageId);
}
