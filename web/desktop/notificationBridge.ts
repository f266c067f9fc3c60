import { textOrNull } from '../core/api/fields';
import { warnFailure } from '../core/diagnostics';
import { t } from '../core/i18n';
import { isolateText } from '../core/otherText';
import type { NotificationTarget } from '../core/notifications/openTarget';
import { createChannel, isDesktopHost, invoke, listen, WINDOW_FOCUS_CHANGED_EVENT } from './bridge';

export type { NotificationTarget };

export const NOTIFICATION_ACTION_TYPE_ID = 'vesmaro-notification-actions';
export const NOTIFICATION_ACTION_ID = 'open-notification';
export const NOTIFICATION_BODY_LIMIT = 180;
const PRODUCT_TITLE = 'Vesmaro';

/** The fields of a notification record that a desktop notification is built from. */
export interface DesktopNotificationRecord {
  id: string;
  title?: string | null;
  body?: string | null;
  actorDisplayName?: string | null;
  serverName?: string | null;
  channelName?: string | null;
  conversationName?: string | null;
  friendshipId?: string | null;
  serverId?: string | null;
  channelId?: string | null;
  messageId?: string | null;
  conversationId?: string | null;
  conversationMessageId?: string | null;
}

interface AttentionState {
  browserFocused: boolean;
  documentVisible: boolean;
  hostFocused: boolean | null;
  hostVisible: boolean | null;
  hostMinimized: boolean | null;
}

const hasDocument = () => typeof document !== 'undefined';

const attention: AttentionState = {
  browserFocused: hasDocument() ? document.hasFocus() : true,
  documentVisible: hasDocument() ? document.visibilityState === 'visible' : true,
  hostFocused: null,
  hostVisible: null,
  hostMinimized: null,
};
let bridgeSetUp = false;
let actionsAvailable = false;
let clickHandler: ((target: NotificationTarget) => void) | null = null;

export function attentionState(): Readonly<AttentionState> {
  return { ...attention };
}

export function truncateNotificationBody(text: string): string {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  if (!collapsed) return t('notifications.desktop.defaultText');
  const chars = Array.from(collapsed);
  if (chars.length <= NOTIFICATION_BODY_LIMIT) return collapsed;
  return (
    chars
      .slice(0, NOTIFICATION_BODY_LIMIT - 1)
      .join('')
      .trimEnd() + '…'
  );
}

async function askHost(operation: string): Promise<boolean | null> {
  try {
    const answer = await invoke<unknown>(`plugin:window|${operation}`);
    return typeof answer === 'boolean' ? answer : null;
  } catch {
    return null;
  }
}

export async function refreshHostWindowState(): Promise<void> {
  if (!isDesktopHost()) return;
  // Each answer is stored as it arrives; a failed question stores null (unknown).
  await Promise.all([
    askHost('is_focused').then((value) => (attention.hostFocused = value)),
    askHost('is_visible').then((value) => (attention.hostVisible = value)),
    askHost('is_minimized').then((value) => (attention.hostMinimized = value)),
  ]);
}

/** Registers the open action of a desktop notification (its title is the same fixed text in every language). */
async function registerNotificationActions(): Promise<boolean> {
  try {
    await invoke('plugin:notification|register_action_types', {
      types: [
        {
          id: NOTIFICATION_ACTION_TYPE_ID,
          actions: [{ id: NOTIFICATION_ACTION_ID, title: t('notifications.desktop.openAction'), foreground: true }],
        },
      ],
    });
    return true;
  } catch {
    return false;
  }
}

export function notificationTargetFromAction(event: unknown): NotificationTarget | null {
  const extra = (event as { extra?: unknown } | null)?.extra;
  if (!extra || typeof extra !== 'object') return null;
  const record = extra as Record<string, unknown>;
  if (record.kind !== 'notification' || typeof record.notificationId !== 'string') return null;
  return {
    notificationId: record.notificationId,
    friendshipId: textOrNull(record.friendshipId),
    serverId: textOrNull(record.serverId),
    channelId: textOrNull(record.channelId),
    messageId: textOrNull(record.messageId),
    conversationId: textOrNull(record.conversationId),
    conversationMessageId: textOrNull(record.conversationMessageId),
  };
}

async function installActionListener(): Promise<void> {
  const channel = createChannel<unknown>((event) => {
    const target = notificationTargetFromAction(event);
    const handler = clickHandler;
    if (!target || !handler) return;
    void bringWindowToFront().finally(() => clickHandler?.(target));
  });
  await invoke('plugin:notification|register_listener', { event: 'actionPerformed', handler: channel });
}

async function setUpHostSide(): Promise<void> {
  try {
    await refreshHostWindowState();
    actionsAvailable = await registerNotificationActions();
    await listen<boolean>(WINDOW_FOCUS_CHANGED_EVENT, (event) => {
      attention.hostFocused = Boolean(event.payload);
    });
  } catch {
    actionsAvailable = false;
    return;
  }
  if (actionsAvailable) {
    try {
      await installActionListener();
    } catch {
      actionsAvailable = false;
    }
  }
}

export async function ensureNotificationBridge(): Promise<void> {
  try {
    if (bridgeSetUp || typeof window === 'undefined') return;
    bridgeSetUp = true;
    window.addEventListener('focus', () => {
      attention.browserFocused = true;
    });
    window.addEventListener('blur', () => {
      attention.browserFocused = false;
    });
    document.addEventListener('visibilitychange', () => {
      attention.documentVisible = document.visibilityState === 'visible';
    });
    if (!isDesktopHost()) return;
    await setUpHostSide();
  } catch (error) {
    warnFailure('[notifications] bootstrap failed', error);
  }
}

export async function isAppInBackground(): Promise<boolean> {
  const pageAttention = attention.browserFocused && attention.documentVisible;
  if (!isDesktopHost()) return !pageAttention;
  await refreshHostWindowState();
  const hostAttention = attention.hostFocused !== false && attention.hostVisible !== false && attention.hostMinimized !== true;
  return !(pageAttention && hostAttention);
}

interface PageNotificationConstructor {
  new (title: string, options?: Record<string, unknown>): unknown;
  permission: string;
  requestPermission(): Promise<string>;
}

function pageNotification(): PageNotificationConstructor | null {
  const candidate = (globalThis as { Notification?: unknown }).Notification;
  return typeof candidate === 'function' ? (candidate as PageNotificationConstructor) : null;
}

async function isPermissionGranted(): Promise<boolean> {
  const Notification = pageNotification();
  if (Notification && Notification.permission !== 'default') return Notification.permission === 'granted';
  return (await invoke<boolean | null>('plugin:notification|is_permission_granted')) === true;
}

export async function ensureNotificationPermission(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    if (await isPermissionGranted()) return true;
    const Notification = pageNotification();
    const answer = Notification ? await Notification.requestPermission() : await invoke<string>('plugin:notification|request_permission');
    return answer === 'granted';
  } catch {
    return false;
  }
}

/** A value of the record, trimmed and isolated (it comes from other people: names, messages). */
const trimmedOrNull = (value: string | null | undefined): string | null => {
  const trimmed = (value ?? '').trim();
  return trimmed ? isolateText(trimmed) : null;
};

export function buildDesktopNotification(record: DesktopNotificationRecord): { title: string; body: string } {
  const context = trimmedOrNull(record.conversationName) ?? trimmedOrNull(record.serverName) ?? PRODUCT_TITLE;
  const actor = trimmedOrNull(record.actorDisplayName);
  const title = actor ? `${actor} · ${context}` : context;
  let prefix = '';
  const channel = trimmedOrNull(record.channelName);
  const conversation = trimmedOrNull(record.conversationName);
  if (channel) prefix = `#${channel}: `;
  else if (conversation) prefix = `${conversation}: `;
  const text = prefix + (trimmedOrNull(record.body) ?? trimmedOrNull(record.title) ?? t('notifications.desktop.defaultText'));
  return { title, body: truncateNotificationBody(text) };
}

export async function showDesktopNotification(record: DesktopNotificationRecord): Promise<boolean> {
  if (!isDesktopHost()) return false;
  if (!(await isAppInBackground())) return false;
  if (!(await ensureNotificationPermission())) return false;
  const { title, body } = buildDesktopNotification(record);
  const options: Record<string, unknown> = {
    title,
    body,
    autoCancel: true,
    extra: {
      kind: 'notification',
      notificationId: record.id,
      friendshipId: record.friendshipId ?? null,
      serverId: record.serverId ?? null,
      channelId: record.channelId ?? null,
      messageId: record.messageId ?? null,
      conversationId: record.conversationId ?? null,
      conversationMessageId: record.conversationMessageId ?? null,
    },
  };
  if (actionsAvailable) options.actionTypeId = NOTIFICATION_ACTION_TYPE_ID;
  try {
    const Notification = pageNotification();
    if (!Notification) return false;
    new Notification(title, options);
    return true;
  } catch {
    return false;
  }
}

export function onDesktopNotificationClick(handler: (target: NotificationTarget) => void): () => void {
  clickHandler = handler;
  return () => {
    if (clickHandler === handler) clickHandler = null;
  };
}

export async function bringWindowToFront(): Promise<void> {
  if (!isDesktopHost()) {
    if (typeof window !== 'undefined') window.focus();
    return;
  }
  const attempt = (operation: string, args?: Record<string, unknown>) =>
    invoke(`plugin:window|${operation}`, args).catch((error: unknown) => warnFailure(`[notifications] window ${operation} failed`, error));
  if ((await askHost('is_minimized')) === true) await attempt('unminimize');
  await attempt('show');
  await attempt('set_focus');
  await attempt('request_user_attention', { value: 'Informational' });
  await refreshHostWindowState();
}
