import { describe, expect, it } from 'vitest';
import { translate } from '../../core/i18n';
import { mapNotification, type NotificationRecord } from '../../core/notifications/model';
import type { Channel, Server } from '../../core/servers/records';
import { fallbackInitialName, kindLabelKey, notificationContext, notificationHeadline, notificationPreview } from './notificationLook';

const en = (key: string, params?: Record<string, string | number | null | undefined>) => translate('en', key, params);

function note(rawType: string, extra: Partial<NotificationRecord> = {}): NotificationRecord {
  return { ...mapNotification({ id: 'n1', type: rawType, isRead: false, createdAt: '2026-01-01T10:00:00Z' }), ...extra };
}

describe('notification headlines', () => {
  it.each([
    ['user_tagged', { actorDisplayName: 'Ayla' }, 'Ayla mentioned you', 'Mention'],
    ['role_tagged', {}, 'Someone mentioned you', 'Mention'],
    ['reply_received', { actorDisplayName: 'Deniz' }, 'Deniz replied to your message', 'Reply'],
    ['message_reacted', { actorDisplayName: 'Deniz' }, 'Deniz reacted to your message', 'Reaction'],
    ['friend_request_received', { actorDisplayName: 'Can' }, 'Can sent you a friend request', 'Friend'],
    ['friend_request_accepted', { actorDisplayName: '  ' }, 'Someone accepted your request', 'Friend'],
    ['conversation_message_received', { conversationName: 'Night shift' }, 'Night shift', 'Conversation'],
    ['conversation_member_added', {}, 'New conversation activity', 'Conversation'],
    ['conversation_voice_ping', {}, 'Voice conversation invite', 'Call'],
    ['conversation_voice_ping', { conversationName: 'Crew' }, 'Crew', 'Call'],
    ['server_maintenance', { actorDisplayName: 'Ops' }, 'Ops', 'Notification'],
    ['server_maintenance', {}, 'New notification', 'Notification'],
  ] as const)('%s %o reads "%s" under the kind %s', (type, extra, headline, kind) => {
    const record = note(type, extra);
    expect(notificationHeadline(record, en)).toBe(headline);
    expect(en(kindLabelKey(record.type))).toBe(kind);
  });

  it('a non-blank title wins whatever the type; a blank one does not', () => {
    for (const type of ['user_tagged', 'conversation_voice_ping', 'anything']) {
      expect(notificationHeadline(note(type, { title: 'Deploy finished', actorDisplayName: 'Ayla' }), en)).toBe('Deploy finished');
    }
    expect(notificationHeadline(note('user_tagged', { title: '   ', actorDisplayName: 'Ayla' }), en)).toBe('Ayla mentioned you');
  });

  it('follows the language it is given', () => {
    const tr = (key: string, params?: Record<string, string | number | null | undefined>) => translate('tr', key, params);
    expect(notificationHeadline(note('user_tagged'), tr)).not.toBe(notificationHeadline(note('user_tagged'), en));
  });
});

describe('notification previews and context', () => {
  it('takes the preview, else the body, else the text of its kind', () => {
    expect(notificationPreview(note('user_tagged', { preview: 'look here', body: 'body' }), en)).toBe('look here');
    expect(notificationPreview(note('user_tagged', { preview: null, body: 'the body' }), en)).toBe('the body');
    expect(notificationPreview(note('user_tagged', { preview: null, body: null }), en)).toBe(
      'Open the notification to see the latest chat details.',
    );
    expect(notificationPreview(note('reply_received', { preview: '', body: null }), en)).toBe('Open the notification to see the details.');
  });

  const servers = [{ id: 's1', name: 'Deep Sea' }] as Server[];
  const channels = { s1: [{ id: 'c1', name: 'general' }] as Channel[] };

  it.each([
    [{ conversationName: 'Crew', serverName: 'X', channelName: 'y' }, 'Crew • #y'],
    [{ serverName: 'Named', serverId: 's1' }, 'Named'],
    [{ serverId: 's1', channelId: 'c1' }, 'Deep Sea • #general'],
    [{ serverId: 's1', channelId: 'gone' }, 'Deep Sea'],
    [{ serverId: 'unknown', channelName: 'lobby' }, 'Bilinmeyen sunucu • #lobby'],
    [{}, 'Bilinmeyen sunucu'],
  ] as const)('context of %o is "%s"', (extra, expected) => {
    expect(notificationContext(note('user_tagged', extra), { servers, channels }, en)).toBe(expected);
  });

  it('stands in for the avatar with the actor, the server, the channel or the product', () => {
    expect(fallbackInitialName(note('x', { actorDisplayName: 'ayla', serverName: 'S' }))).toBe('ayla');
    expect(fallbackInitialName(note('x', { serverName: 'Deep', channelName: 'c' }))).toBe('Deep');
    expect(fallbackInitialName(note('x', { channelName: 'general' }))).toBe('general');
    expect(fallbackInitialName(note('x'))).toBe('Vesmaro');
  });
});
