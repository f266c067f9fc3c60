// The name field of the group dialogs: at most 64 characters once trimmed.
export const GROUP_NAME_MAX = 64;

/** Whether a typed group name is too long to send. */
export function groupNameTooLong(name: string): boolean {
  return Array.from(name.trim()).length > GROUP_NAME_MAX;
}
