// A private note about a user as the popout and the profile dialog edit it: loaded on opening, saved
// (trimmed) when the field loses focus or the card closes, the saved text restored when a save fails.
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/api/errors';
import { userApi } from '../../core/api/modules/users';
import { warnFailure } from '../../core/diagnostics';
import { error as showError } from '../../core/toast/toastStore';
import { useMounted } from '../../widgets/useMounted';

export const NOTE_MAX_LENGTH = 512;

export interface MemberNote {
  value: string;
  setValue: (value: string) => void;
  loading: boolean;
  loadFailed: boolean;
  saving: boolean;
  /** Saves a changed note; resolves when the save (and any running one) is over. Never rejects. */
  save: () => Promise<void>;
}

/** `saveFailedKey` names the text shown when a save fails. */
export function useMemberNote(userId: string, saveFailedKey: string): MemberNote {
  const mounted = useMounted();
  const [value, setValueState] = useState('');
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState(false);
  const saved = useRef('');
  const current = useRef('');
  const running = useRef<Promise<void> | null>(null);
  const loaded = useRef(false);

  const setValue = useCallback((next: string) => {
    const text = next.slice(0, NOTE_MAX_LENGTH);
    current.current = text;
    setValueState(text);
  }, []);

  useEffect(() => {
    let live = true;
    userApi.getNote(userId).then(
      (note) => {
        if (!live) return;
        loaded.current = true;
        saved.current = note.content ?? '';
        // Text typed while the note loaded is kept.
        if (current.current === '') setValue(saved.current);
        setLoading(false);
      },
      (error: unknown) => {
        if (!live) return;
        warnFailure('[members] loading a note failed', error);
        setLoadFailed(true);
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [userId, setValue]);

  const save = useCallback((): Promise<void> => {
    const previous = running.current ?? Promise.resolve();
    const next = previous.then(async () => {
      const text = current.current.trim();
      if (!loaded.current || text === saved.current.trim()) return;
      if (mounted.current) setSaving(true);
      try {
        const answer = await userApi.saveNote(userId, text);
        saved.current = answer.content ?? '';
        if (mounted.current && current.current.trim() === text) setValue(saved.current);
      } catch (error) {
        warnFailure('[members] saving a note failed', error);
        showError(describeError(error, saveFailedKey));
        if (mounted.current) setValue(saved.current);
        else current.current = saved.current;
      } finally {
        if (mounted.current) setSaving(false);
      }
    });
    running.current = next;
    void next.finally(() => {
      if (running.current === next) running.current = null;
    });
    return next;
  }, [userId, saveFailedKey, mounted, setValue]);

  return { value, setValue, loading, loadFailed, saving, save };
}
