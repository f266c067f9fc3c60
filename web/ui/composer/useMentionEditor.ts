// The mention engine of a text area, shared by the composer and the in-place editor: the draft with its
// mention ranges, the suggestion list at the caret and its keys.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useI18n } from '../../core/i18n';
import { useAuthStore } from '../../core/session';
import type { MentionDirectory } from '../timeline/mentionTokens';
import {
  applyMention,
  carryMentions,
  decodeContent,
  EMPTY_DRAFT,
  encodeDraft,
  mentionQueryAt,
  type Draft,
  type MentionChoice,
} from './mentionDraft';
import { mentionSuggestions } from './mentionSuggestions';
import type { Member, Role } from '../../core/servers/records';

export type SuggestionItem = { kind: 'user'; member: Member; choice: MentionChoice } | { kind: 'role'; role: Role; choice: MentionChoice };

export interface MentionEditor {
  draft: Draft;
  encoded: string;
  caret: number;
  users: SuggestionItem[];
  roles: SuggestionItem[];
  /** Users then roles: what the active index counts through. */
  items: SuggestionItem[];
  active: number;
  open: boolean;
  textareaRef: React.RefObject<HTMLTextAreaElement | null>;
  onChange: (event: ChangeEvent<HTMLTextAreaElement>) => void;
  onSelect: () => void;
  /** Handles the keys of the list and Enter / Escape; true when the key was used. */
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>, submit: () => void, cancel?: () => void) => boolean;
  apply: (item: SuggestionItem) => void;
  reset: (content: string) => void;
  setText: (text: string, caret: number) => void;
}

export function useMentionEditor(initialContent: string, directory: MentionDirectory): MentionEditor {
  const { locale } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const [draft, setDraft] = useState<Draft>(() => (initialContent ? decodeContent(initialContent, directory) : EMPTY_DRAFT));
  const [caret, setCaret] = useState(() => draft.text.length);
  const [dismissed, setDismissed] = useState(false);
  const [active, setActive] = useState(0);
  const textareaRef = useRef<HTMLTextAreaElement | null>(null);
  const pendingCaret = useRef<number | null>(null);

  const query = dismissed ? null : mentionQueryAt(draft.text, caret);
  const { users, roles } = useMemo(() => {
    if (!query) return { users: [] as SuggestionItem[], roles: [] as SuggestionItem[] };
    const found = mentionSuggestions(query.query, directory.members, directory.roles, userId, locale);
    return {
      users: found.users.map<SuggestionItem>((member) => ({
        kind: 'user',
        member,
        choice: { id: member.userId, type: 'user', label: member.nickname || member.displayName },
      })),
      roles: found.roles.map<SuggestionItem>((role) => ({ kind: 'role', role, choice: { id: role.id, type: 'role', label: role.name } })),
    };
  }, [query?.query, query?.start, directory, userId, locale]);
  const items = useMemo(() => [...users, ...roles], [users, roles]);
  const open = items.length > 0;

  // The active item stays on the list when it shrinks.
  useEffect(() => {
    if (active > 0 && active >= items.length) setActive(Math.max(0, items.length - 1));
  }, [items.length, active]);

  useLayoutEffect(() => {
    const target = pendingCaret.current;
    const area = textareaRef.current;
    if (target === null || !area) return;
    pendingCaret.current = null;
    area.setSelectionRange(target, target);
  });

  const setText = useCallback((text: string, at: number) => {
    setDraft((current) => ({ text, mentions: carryMentions(current.text, text, current.mentions) }));
    setCaret(at);
    setDismissed(false);
    pendingCaret.current = at;
  }, []);

  const apply = useCallback(
    (item: SuggestionItem) => {
      if (!query) return;
      const next = applyMention(draft, query, caret, item.choice);
      setDraft(next.draft);
      setCaret(next.caret);
      setActive(0);
      pendingCaret.current = next.caret;
      textareaRef.current?.focus();
    },
    [draft, query, caret],
  );

  const reset = useCallback(
    (content: string) => {
      const next = content ? decodeContent(content, directory) : EMPTY_DRAFT;
      setDraft(next);
      setCaret(next.text.length);
      setDismissed(false);
      setActive(0);
      pendingCaret.current = next.text.length;
    },
    [directory],
  );

  const onChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    const text = event.target.value;
    const at = event.target.selectionStart ?? text.length;
    setDraft((current) => ({ text, mentions: carryMentions(current.text, text, current.mentions) }));
    setCaret(at);
    setDismissed(false);
  }, []);

  const onSelect = useCallback(() => {
    const at = textareaRef.current?.selectionStart ?? 0;
    setCaret((previous) => {
      if (previous !== at) setDismissed(false);
      return at;
    });
  }, []);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>, submit: () => void, cancel?: () => void) => {
      if (open) {
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          event.preventDefault();
          const step = event.key === 'ArrowDown' ? 1 : -1;
          setActive((index) => (index + step + items.length) % items.length);
          return true;
        }
        if (event.key === 'Enter' || event.key === 'Tab') {
          event.preventDefault();
          apply(items[Math.min(active, items.length - 1)]);
          return true;
        }
        if (event.key === 'Escape') {
          event.preventDefault();
          setDismissed(true);
          cancel?.();
          return true;
        }
      }
      if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
        event.preventDefault();
        submit();
        return true;
      }
      if (event.key === 'Escape' && cancel) {
        event.preventDefault();
        cancel();
        return true;
      }
      return false;
    },
    [open, items, active, apply],
  );

  const encoded = useMemo(() => encodeDraft(draft), [draft]);
  return { draft, encoded, caret, users, roles, items, active, open, textareaRef, onChange, onSelect, onKeyDown, apply, reset, setText };
}
