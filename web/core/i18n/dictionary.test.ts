import { describe, expect, it } from 'vitest';
import en, { families as enFamilies } from './locales/en/index';
import tr, { families as trFamilies } from './locales/tr/index';
import { renderDictionary, renderWithPlaceholders } from './exportDictionary';
import type { MessageParams, Messages } from './types';

const locales: Array<[string, Messages, Record<string, Messages>]> = [
  ['en', en, enFamilies],
  ['tr', tr, trFamilies],
];

function text(messages: Messages, key: string, params: MessageParams = {}): string {
  const value = messages[key];
  if (value === undefined) throw new Error(`missing key ${key}`);
  return typeof value === 'function' ? value(params) : value;
}

describe('dictionary shape', () => {
  it('holds the same keys in both languages', () => {
    const enKeys = Object.keys(en).sort();
    const trKeys = Object.keys(tr).sort();
    expect(enKeys.filter((k) => !(k in tr))).toEqual([]);
    expect(trKeys.filter((k) => !(k in en))).toEqual([]);
    expect(Object.keys(enFamilies).sort()).toEqual(Object.keys(trFamilies).sort());
  });

  it.each(locales)('%s: every key sits in the file of its family, once', (_locale, messages, families) => {
    let total = 0;
    for (const [family, entries] of Object.entries(families)) {
      total += Object.keys(entries).length;
      const strays = Object.keys(entries).filter((key) => !key.startsWith(`${family}.`));
      expect(strays, family).toEqual([]);
    }
    expect(Object.keys(messages).length).toBe(total);
  });

  it('takes the same parameters in both languages', () => {
    const mismatches: string[] = [];
    for (const key of Object.keys(en)) {
      const a = en[key];
      const b = tr[key];
      if (typeof a !== typeof b) {
        mismatches.push(`${key}: ${typeof a} in en, ${typeof b} in tr`);
        continue;
      }
      const pa = renderWithPlaceholders(a).params.join(',');
      const pb = renderWithPlaceholders(b).params.join(',');
      if (pa !== pb) mismatches.push(`${key}: (${pa}) in en, (${pb}) in tr`);
    }
    expect(mismatches).toEqual([]);
  });

  it.each(locales)('%s: no value is empty and only functions take parameters', (_locale, messages) => {
    const problems: string[] = [];
    for (const [key, value] of Object.entries(messages)) {
      if (typeof value === 'string') {
        if (value.trim() === '') problems.push(`${key}: empty`);
        if (/\{[A-Za-z0-9_]+\}/.test(value)) problems.push(`${key}: placeholder in a plain text`);
        continue;
      }
      const { text: rendered, params } = renderWithPlaceholders(value);
      if (params.length === 0) problems.push(`${key}: function without parameters`);
      const withDefaults = value({});
      if (rendered.trim() === '' || withDefaults.trim() === '') problems.push(`${key}: empty`);
      if (/undefined|null|NaN|\{[A-Za-z0-9_]+\}/.test(withDefaults)) {
        problems.push(`${key}: leaks a missing parameter: ${withDefaults}`);
      }
    }
    expect(problems).toEqual([]);
  });
});

describe('dictionary texts', () => {
  it.each([
    ['en', 'common.creating', {}, 'Creating...'],
    ['en', 'common.membersCount', { count: 12 }, '12 members'],
    ['en', 'common.membersCount', {}, '0 members'],
    ['en', 'common.updatedAt', { value: '3 May' }, 'Last updated 3 May'],
    ['en', 'login.switch.registerPrefix', {}, "Don't have an account yet? "],
    ['en', 'login.legal.version', { value: '2026-01-01' }, 'Version: 2026-01-01'],
    ['en', 'app.page.loading.kicker', {}, 'Zidorav Uzudida'],
    ['en', 'app.page.inviteMemberAlreadyThere', { member: 'Ada', server: 'Deck' }, 'Ada is already in Deck'],
    ['en', 'app.page.serverInviteSent', { server: 'Deck', member: 'Ada' }, 'Deck invite was sent to Ada'],
    ['en', 'app.updater.installingTitle', { version: '0.2.0' }, 'Updating Vesmaro · v0.2.0'],
    ['en', 'app.updater.installingTitle', {}, 'Updating Vesmaro'],
    ['en', 'app.updater.installingTitle', { version: null }, 'Updating Vesmaro'],
    ['en', 'app.updater.downloadProgressWithTotal', { downloaded: '1.5 KB', total: '3.0 MB' }, '1.5 KB / 3.0 MB downloaded'],
    ['en', 'app.updater.metaProgress', { value: 42 }, '42% completed'],
    ['en', 'app.updater.metaProgress', {}, '0% completed'],
    ['en', 'errors.common.network', {}, 'The server could not be reached. Check your connection and try again.'],
    ['en', 'errors.api.invites.already_member', {}, 'You are already a member of this server.'],
    ['en', 'errors.api.messages.report_reason_too_long', {}, 'The report reason must be 500 characters or fewer.'],
    [
      'en',
      'externalLink.modal.body',
      {},
      'This link will take you to a site outside the app. It is a good idea to check the address before you go.',
    ],
    [
      'en',
      'connection.disconnectedBody',
      {},
      'Messages and realtime presence are paused. Automatic retries are still running, or you can reconnect now.',
    ],
    ['en', 'presence.idle', {}, 'Away'],
    ['en', 'empty.kicker', {}, 'Mission deck'],
    ['tr', 'empty.kicker', {}, 'Mission deck'],
    ['tr', 'errors.common.network', {}, 'Sunucuya ulaşılamadı. Baglantını kontrol edip tekrar dene.'],
    ['en', 'chat.attachmentsRefused', { count: 1 }, 'Bir dosya eklenemedi. Dosya başına sınır 25 MB.'],
    ['en', 'chat.attachmentsRefused', { count: 3 }, '3 dosya eklenemedi. Dosya başına sınır 25 MB.'],
    ['tr', 'chat.attachmentsRefused', { count: 1 }, 'Bir dosya eklenemedi. Dosya başına sınır 25 MB.'],
    ['tr', 'chat.attachmentsRefused', { count: 2 }, '2 dosya eklenemedi. Dosya başına sınır 25 MB.'],
    ['en', 'chat.reaction.pillAria', { emoji: '👍', count: 2 }, '👍 ile tepki verildi, 2 kişi'],
    ['tr', 'chat.reaction.pillAria', { emoji: '👍', count: 2 }, '👍 ile tepki verildi, 2 kişi'],
    ['tr', 'chat.upload.failedStatus', { status: 403 }, 'Dosya yüklenemedi (403).'],
    ['tr', 'presence.online', {}, 'Çevrim içi'],
    ['tr', 'presence.idle', {}, 'Dışarıda'],
    ['tr', 'connection.reconnectingTitle', {}, 'Yeniden bağlanılıyor'],
    ['en', 'connection.behindTitle', {}, 'Catching up'],
    ['tr', 'connection.behindBody', {}, 'Yeniden bağlandıktan sonra bazı mesajlar güncellenemedi. Otomatik olarak yeniden deneniyor.'],
    ['tr', 'app.updater.installingTitle', { version: '0.2.0' }, 'Vesmaro güncelleniyor · v0.2.0'],
  ] as Array<[string, string, MessageParams, string]>)('%s %s %j', (locale, key, params, expected) => {
    expect(text(locale === 'en' ? en : tr, key, params)).toBe(expected);
  });
});

describe('renderDictionary', () => {
  it('shows function values with their parameter names in braces', () => {
    const rendered = renderDictionary({
      'x.count': (p) => `${p.count ?? 0} items`,
      'x.title': (p) => (p.version ? `Update · v${p.version}` : 'Update'),
      'x.plain': 'Plain',
    });
    expect(rendered).toEqual({ 'x.count': '{count} items', 'x.plain': 'Plain', 'x.title': 'Update · v{version}' });
    expect(Object.keys(rendered)).toEqual(['x.count', 'x.plain', 'x.title']);
  });
});

describe('counted texts', () => {
  // English picks the singular for one by the plural rules; Turkish keeps its one form after a number.
  it.each([
    ['common.membersCount', '1 member', '2 members', '0 members'],
    ['common.peopleCount', '1 person', '3 people', '0 people'],
    ['channelSidebar.row.mentions', '1 mention', '4 mentions', '0 mentions'],
    ['social.conversationPanel.incomingCount', '1 pending request', '2 pending requests', '0 pending requests'],
    ['social.conversationPanel.outgoingCount', '1 sent request', '2 sent requests', '0 sent requests'],
    ['social.conversationCenter.groupSubtitle', '1 member / group chat', '3 members / group chat', '0 members / group chat'],
    [
      'social.inbox.subtitle',
      '1 conversation • 0 with active voice',
      '2 conversations • 0 with active voice',
      '0 conversations • 0 with active voice',
    ],
    ['chat.pins.count', '1 pinned message', '2 pinned messages', '0 pinned messages'],
    ['chat.search.resultsCount', '1 result', '2 results', '0 results'],
    ['chat.reaction.count', '1 reaction', '2 reactions', '0 reactions'],
    ['chat.replyAttachments', '1 file', '2 files', '0 files'],
    ['inviteModal.maxUses', '1 use', '5 uses', '0 uses'],
    [
      'voice.view.participantsConnected',
      '1 person is on the same voice line.',
      '2 people are on the same voice line.',
      '0 people are on the same voice line.',
    ],
  ])('%s reads "%s", "%s" and "%s"', (key, one, other, none) => {
    const counts = [1, Number(other.match(/\d+/)?.[0]), 0];
    expect(counts.map((count) => text(en, key, { count, activeCount: 0 }))).toEqual([one, other, none]);
    // The Turkish text for one is the Turkish text for many with the number changed.
    const many = text(tr, key, { count: 7, activeCount: 0 });
    expect(text(tr, key, { count: 1, activeCount: 0 })).toBe(many.replace('7', '1'));
  });
});
