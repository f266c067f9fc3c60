// This device's local storage, where the app keeps what belongs to the device rather than the account
// (preferences, drafts, recent emojis). It may be missing (no window) or refused (storage disabled): then
// null, and each caller keeps its data in memory for this page only.

export function deviceStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}
