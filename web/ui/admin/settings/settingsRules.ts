// Rules of the server settings dialog that do not depend on the view: which tabs a person sees, the
// invite lifetime text, and the checks a chosen file and an emoji name pass before anything is uploaded.
import { t } from '../../../core/i18n';
import { hasServerPermission, type Permission } from '../../../core/servers/permissions';
import type { Server } from '../../../core/servers/records';

export type SettingsTab = 'general' | 'permissions' | 'roles' | 'emojis' | 'moderation' | 'bans' | 'invites';

const MODERATION_RIGHTS: Permission[] = ['ManageRoles', 'KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers'];

/** The tabs the user may see, in their order. */
export function visibleTabs(server: Pick<Server, 'ownerId' | 'currentUserPermissions'> | null, userId: string | null): SettingsTab[] {
  const holds = (permission: Permission) => hasServerPermission(server, permission, userId);
  const tabs: SettingsTab[] = [];
  if (holds('ManageServerSettings')) tabs.push('general');
  if (holds('EditChannels')) tabs.push('permissions');
  if (holds('ManageRoles')) tabs.push('roles');
  if (holds('ManageCustomEmoji')) tabs.push('emojis');
  if (MODERATION_RIGHTS.some(holds)) tabs.push('moderation', 'bans');
  if (holds('CreateInvites') || holds('ManageInvites')) tabs.push('invites');
  return tabs;
}

const OPENING_ORDER: SettingsTab[] = ['general', 'permissions', 'roles', 'emojis', 'moderation', 'invites'];

/** The tab the dialog opens on: the first visible of general, permissions, roles, emojis, logs, invites. */
export function openingTab(tabs: readonly SettingsTab[]): SettingsTab {
  return OPENING_ORDER.find((tab) => tabs.includes(tab)) ?? 'general';
}

/** Whether the user may open server settings at all (some tab is visible). */
export function canOpenServerSettings(server: Pick<Server, 'ownerId' | 'currentUserPermissions'> | null, userId: string | null): boolean {
  return visibleTabs(server, userId).length > 0;
}

/** What an invite's remaining lifetime reads, from its expiry and the current time. */
export function inviteLifetimeText(expiresAt: string | null, now: number = Date.now()): string {
  if (!expiresAt) return t('serverSettings.invites.lifetimeUnlimited');
  const end = Date.parse(expiresAt);
  if (!Number.isFinite(end) || end <= now) return t('serverSettings.invites.lifetimeExpired');
  const minutesLeft = Math.ceil((end - now) / 60_000);
  const days = Math.floor(minutesLeft / 1440);
  const hours = Math.floor((minutesLeft % 1440) / 60);
  const minutes = minutesLeft % 60;
  if (days >= 1) return t('serverSettings.invites.lifetimeDaysHours', { days, hours });
  if (hours >= 1) return t('serverSettings.invites.lifetimeHoursMinutes', { hours, minutes });
  return t('serverSettings.invites.lifetimeMinutes', { minutes });
}

// Files and names.

/** The image types a server icon or banner may have (also the picker's filter). */
export const SERVER_IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;
/** The image types an emoji may have. */
export const EMOJI_IMAGE_TYPES = ['image/png', 'image/gif', 'image/webp'] as const;
/** The largest file the storage service takes: 25 MiB. */
export const MAX_UPLOAD_BYTES = 26_214_400;

const EXTENSION_TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
};

function imageTypeOf(file: Pick<File, 'name' | 'type'>): string {
  if (file.type) return file.type.toLowerCase();
  const dot = file.name.lastIndexOf('.');
  return dot >= 0 ? (EXTENSION_TYPES[file.name.slice(dot + 1).toLowerCase()] ?? '') : '';
}

/**
 * Why a chosen image cannot be uploaded, or null when it can: a file that is not one of the allowed image
 * types (by its type, or its extension when the system gives none), or one larger than the storage limit.
 */
export function imageFileProblem(file: Pick<File, 'name' | 'type' | 'size'>, allowed: readonly string[]): string | null {
  if (!allowed.includes(imageTypeOf(file))) return t('serverSettings.imageTypeInvalid');
  if (file.size > MAX_UPLOAD_BYTES) return t('serverSettings.fileTooLarge', { size: '25 MB' });
  return null;
}

/** An emoji is animated when its type is GIF or its name ends in ".gif" in any case. */
export function isAnimatedEmojiFile(file: Pick<File, 'name' | 'type'>): boolean {
  return file.type.toLowerCase() === 'image/gif' || file.name.toLowerCase().endsWith('.gif');
}

export const EMOJI_NAME_MAX = 32;
const EMOJI_NAME = /^[a-z0-9_]{2,32}$/;

/**
 * An emoji name as it is typed: lower case, with spaces and hyphens turned into underscores, cut to 32
 * characters. Other characters stay, so the check below can name the problem.
 */
export function normalizeEmojiName(input: string): string {
  return input.toLowerCase().replace(/[\s-]/g, '_').slice(0, EMOJI_NAME_MAX);
}

/** Why an emoji name cannot be used, or null: empty, or not 2 to 32 of a-z, 0-9 and "_". */
export function emojiNameProblem(name: string, emptyKey: string): string | null {
  const trimmed = name.trim();
  if (!trimmed) return t(emptyKey);
  return EMOJI_NAME.test(trimmed) ? null : t('serverSettings.emojis.nameInvalid');
}
