import { beforeEach, describe, expect, it, vi } from 'vitest';
import { WINDOW_FOCUS_CHANGED_EVENT } from './bridge';
import { installFakeBridge, type FakeBridge } from './testing/fakeBridge';

type Module = typeof import('./notificationBridge');

const LONG = 'x'.repeat(300);

describe('truncateNotificationBody', async () => {
  const { truncateNotificationBody } = await import('./notificationBridge');
  it.each([
    ['  two \n\n  words  ', 'two words'],
    ['', 'Yeni bildirim'],
    [' \t\n', 'Yeni bildirim'],
    ['a'.repeat(180), 'a'.repeat(180)],
    [LONG, 'x'.repeat(179) + '…'],
    ['y'.repeat(178) + ' ' + 'z'.repeat(10), 'y'.repeat(178) + '…'],
  ])('%j', (input, expected) => {
    expect(truncateNotificationBody(input)).toBe(expected);
  });
});

describe('buildDesktopNotification', async () => {
  const { buildDesktopNotification } = await import('./notificationBridge');
  it.each([
    [
      'channel message with actor',
      { id: 'n', actorDisplayName: 'Ada', serverName: 'Tide', channelName: 'general', body: 'hi' },
      { title: 'Ada · Tide', body: '#general: hi' },
    ],
    ['conversation without actor or server', { id: 'n', conversationName: 'Crew', body: 'ahoy' }, { title: 'Crew', body: 'Crew: ahoy' }],
    ['no names at all', { id: 'n' }, { title: 'Vesmaro', body: 'Yeni bildirim' }],
    [
      'a name that would reverse the headline loses its controls; right-to-left names are isolated',
      { id: 'n', actorDisplayName: 'Eve\u202E', serverName: '\u05D0\u05D1', channelName: 'g\u2066en', body: '\u202Ehi' },
      { title: 'Eve · \u2068\u05D0\u05D1\u2069', body: '#gen: hi' },
    ],
    ['blank names count as absent', { id: 'n', actorDisplayName: '  ', serverName: ' ', title: 'T' }, { title: 'Vesmaro', body: 'T' }],
    [
      'the prefix is cut with the text',
      { id: 'n', serverName: 'S', channelName: 'c', body: LONG },
      { title: 'S', body: ('#c: ' + LONG).slice(0, 179) + '…' },
    ],
  ])('%s', (_name, record, expected) => {
    expect(buildDesktopNotification(record)).toEqual(expected);
  });
});

describe('showDesktopNotification in the host', () => {
  let bridge: FakeBridge;
  let mod: Module;
  let shown: { title: string; options: Record<string, unknown> }[];

  const setHostWindow = (state: { focused?: unknown; visible?: unknown; minimized?: unknown }) => {
    const answer = (value: unknown) => () => {
      if (value instanceof Error) throw value;
      return value;
    };
    bridge.handle('plugin:window|is_focused', answer(state.focused ?? true));
    bridge.handle('plugin:window|is_visible', answer(state.visible ?? true));
    bridge.handle('plugin:window|is_minimized', answer(state.minimized ?? false));
  };

  beforeEach(async () => {
    vi.resetModules();
    bridge = installFakeBridge();
    shown = [];
    class FakeNotification {
      static permission = 'granted';
      static requestPermission = async () => 'granted';
      constructor(title: string, options: Record<string, unknown>) {
        shown.push({ title, options });
      }
    }
    vi.stubGlobal('Notification', FakeNotification);
    bridge.handle('plugin:notification|register_action_types', () => {
      throw 'not supported';
    });
    // The attention state starts from the document's focus when the module loads.
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    mod = await import('./notificationBridge');
  });

  const record = { id: 'n1', actorDisplayName: 'Ada', serverName: 'Tide', channelName: 'general', body: 'hi', serverId: 's1' };

  it('stays quiet while the page and the host window have attention', async () => {
    setHostWindow({});
    await mod.ensureNotificationBridge();
    expect(await mod.showDesktopNotification(record)).toBe(false);
    expect(shown).toHaveLength(0);
  });

  it('shows a notification without an action when the window is minimized', async () => {
    setHostWindow({ minimized: true });
    await mod.ensureNotificationBridge();
    expect(await mod.showDesktopNotification(record)).toBe(true);
    expect(shown).toEqual([
      {
        title: 'Ada · Tide',
        options: expect.objectContaining({
          body: '#general: hi',
          autoCancel: true,
          extra: expect.objectContaining({ kind: 'notification', notificationId: 'n1', serverId: 's1', channelId: null }),
        }),
      },
    ]);
    expect(shown[0].options).not.toHaveProperty('actionTypeId');
  });

  it('treats failing host questions as attention and decides on the page alone', async () => {
    setHostWindow({ focused: new Error('x'), visible: new Error('x'), minimized: new Error('x') });
    await mod.ensureNotificationBridge();
    expect(await mod.showDesktopNotification(record)).toBe(false);
    window.dispatchEvent(new Event('blur'));
    expect(await mod.showDesktopNotification(record)).toBe(true);
  });

  it('follows the host focus event', async () => {
    setHostWindow({});
    await mod.ensureNotificationBridge();
    bridge.handle('plugin:window|is_focused', () => false);
    bridge.emit(WINDOW_FOCUS_CHANGED_EVENT, false);
    expect(mod.attentionState().hostFocused).toBe(false);
    expect(await mod.isAppInBackground()).toBe(true);
  });

  it('asks for permission and shows nothing when it is denied', async () => {
    setHostWindow({ visible: false });
    const Notification = globalThis.Notification as unknown as { permission: string; requestPermission: () => Promise<string> };
    Notification.permission = 'default';
    bridge.handle('plugin:notification|is_permission_granted', () => false);
    Notification.requestPermission = vi.fn(async () => 'denied');
    expect(await mod.showDesktopNotification(record)).toBe(false);
    expect(Notification.requestPermission).toHaveBeenCalledTimes(1);
  });

  it('routes an activated notification to the current click handler when the host offers actions', async () => {
    setHostWindow({ minimized: true });
    let channel: { onmessage: (event: unknown) => void } | undefined;
    bridge.handle('plugin:notification|register_action_types', () => null);
    bridge.handle('plugin:notification|register_listener', (args) => {
      channel = args?.handler as typeof channel;
      return null;
    });
    for (const op of ['unminimize', 'show', 'set_focus', 'request_user_attention']) bridge.handle(`plugin:window|${op}`, () => null);
    await mod.ensureNotificationBridge();
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = mod.onDesktopNotificationClick(first);
    mod.onDesktopNotificationClick(second);
    stopFirst();
    expect(await mod.showDesktopNotification(record)).toBe(true);
    expect(shown[0].options.actionTypeId).toBe(mod.NOTIFICATION_ACTION_TYPE_ID);
    channel!.onmessage({ extra: { kind: 'notification', notificationId: 'n1', serverId: 's1', channelId: 7 } });
    await vi.waitFor(() => expect(second).toHaveBeenCalledTimes(1));
    expect(second.mock.calls[0][0]).toEqual({
      notificationId: 'n1',
      friendshipId: null,
      serverId: 's1',
      channelId: null,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
    });
    expect(first).not.toHaveBeenCalled();
    expect(bridge.calls.some((c) => c.command === 'plugin:window|set_focus')).toBe(true);
  });

  it('titles the open action with its fixed text, also in an English page', async () => {
    bridge.handle('plugin:notification|register_action_types', () => null);
    bridge.handle('plugin:notification|register_listener', () => null);
    setHostWindow({});
    await mod.ensureNotificationBridge();
    type Registration = { types: { actions: { title: string }[] }[] };
    const titles = bridge.calls
      .filter((c) => c.command === 'plugin:notification|register_action_types')
      .map((c) => (c.args as unknown as Registration).types[0].actions[0].title);
    expect(titles).toEqual(['Aç']);
  });

  it('brings a minimized window to the front in order, ignoring failures', async () => {
    setHostWindow({ minimized: true });
    bridge.handle('plugin:window|unminimize', () => null);
    bridge.handle('plugin:window|show', () => {
      throw 'refused';
    });
    bridge.handle('plugin:window|set_focus', () => null);
    bridge.handle('plugin:window|request_user_attention', () => null);
    await mod.bringWindowToFront();
    const ops = bridge.calls.map((c) => c.command).filter((c) => !c.includes('|is_'));
    expect(ops).toEqual([
      'plugin:window|unminimize',
      'plugin:window|show',
      'plugin:window|set_focus',
      'plugin:window|request_user_attention',
    ]);
    // the informational kind: a short request, not a critical one
    expect(bridge.calls.find((c) => c.command.endsWith('request_user_attention'))?.args).toEqual({ value: 'Informational' });
  });
});

describe('outside the host', () => {
  it('never shows a notification and maps targets strictly', async () => {
    vi.resetModules();
    delete (window as unknown as Record<string, unknown>).__VESMARO_BRIDGE__;
    const mod = await import('./notificationBridge');
    expect(await mod.showDesktopNotification({ id: 'n' })).toBe(false);
    expect(await mod.ensureNotificationPermission()).toBe(false);
    expect(mod.notificationTargetFromAction({ extra: { kind: 'other', notificationId: 'n' } })).toBeNull();
    expect(mod.notificationTargetFromAction({ extra: { kind: 'notification', notificationId: 3 } })).toBeNull();
    expect(mod.notificationTargetFromAction(null)).toBeNull();
  });
});
