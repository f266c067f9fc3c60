import { describe, expect, it } from 'vitest';
import type { Member, Role } from '../../core/servers/records';
import type { MentionDirectory } from '../timeline/mentionTokens';
import { applyMention, carryMentions, decodeContent, encodeDraft, mentionQueryAt, type Draft } from './mentionDraft';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const directory: MentionDirectory = {
  members: [{ userId: id(1), nickname: null, displayName: 'Ayla Kaya', roleIds: [] } as unknown as Member],
  roles: [{ id: id(2), name: 'Crew', colorHex: '#2ECC71' } as unknown as Role],
  userFallback: 'mention',
  roleFallback: 'role',
};

describe('mentionQueryAt', () => {
  it.each([
    ['@', 1, { start: 0, query: '' }],
    ['hi @ay', 6, { start: 3, query: 'ay' }],
    ['(@ay', 4, { start: 1, query: 'ay' }],
    ['[@', 2, { start: 1, query: '' }],
    ['{@x', 3, { start: 1, query: 'x' }],
    ['mail a@b', 8, null],
    ['@ay there', 9, null],
    ['@ay there', 3, { start: 0, query: 'ay' }],
    ['@@', 2, null],
  ])('%j at %i', (text, caret, expected) => {
    expect(mentionQueryAt(text, caret)).toEqual(expected);
  });
});

describe('mention drafts', () => {
  it('sends a greeting followed by the member as the greeting and the user token', () => {
    const typed: Draft = { text: 'Hello @ay', mentions: [] };
    const query = mentionQueryAt(typed.text, typed.text.length)!;
    const { draft, caret } = applyMention(typed, query, typed.text.length, { id: id(1), type: 'user', label: 'Ayla Kaya' });
    expect(draft.text).toBe('Hello @Ayla Kaya ');
    expect(caret).toBe(draft.text.length);
    expect(encodeDraft(draft).trim()).toBe(`Hello <@${id(1)}>`);
  });

  it('shifts mentions after the replaced range and drops those it overlaps', () => {
    const start: Draft = {
      text: '@x and @Crew',
      mentions: [{ id: id(2), type: 'role', label: 'Crew', start: 7, end: 12 }],
    };
    const { draft } = applyMention(start, { start: 0, query: 'x' }, 2, { id: id(1), type: 'user', label: 'Ayla Kaya' });
    expect(draft.text).toBe('@Ayla Kaya  and @Crew');
    expect(encodeDraft(draft)).toBe(`<@${id(1)}>  and <@&${id(2)}>`);
  });

  it('drops a mention that is partly deleted; its characters stay as text', () => {
    const draft = decodeContent(`hi <@${id(1)}> and <@&${id(2)}>`, directory);
    expect(draft.text).toBe('hi @Ayla Kaya and @Crew');
    const edited = 'hi @Ayla Kay and @Crew';
    const mentions = carryMentions(draft.text, edited, draft.mentions);
    expect(encodeDraft({ text: edited, mentions })).toBe(`hi @Ayla Kay and <@&${id(2)}>`);
  });

  it('keeps mentions before and after an edit elsewhere', () => {
    const draft = decodeContent(`<@${id(1)}> x <@&${id(2)}>`, directory);
    const edited = draft.text.replace(' x ', ' something longer ');
    expect(encodeDraft({ text: edited, mentions: carryMentions(draft.text, edited, draft.mentions) })).toBe(
      `<@${id(1)}> something longer <@&${id(2)}>`,
    );
  });

  it('typing inside a mention drops it', () => {
    const draft = decodeContent(`<@&${id(2)}>`, directory);
    const edited = '@Crxew';
    expect(carryMentions(draft.text, edited, draft.mentions)).toEqual([]);
  });

  it('decodes unknown members and roles to the fallbacks', () => {
    expect(decodeContent(`<@${id(9)}> <@&${id(8)}>`, directory).text).toBe('@mention @role');
  });

  it('skips ranges that overlap or run past the end', () => {
    const draft: Draft = {
      text: '@Crew',
      mentions: [
        { id: id(2), type: 'role', label: 'Crew', start: 0, end: 5 },
        { id: id(1), type: 'user', label: 'Cr', start: 1, end: 3 },
        { id: id(1), type: 'user', label: 'far', start: 4, end: 9 },
      ],
    };
    expect(encodeDraft(draft)).toBe(`<@&${id(2)}>`);
  });
});
