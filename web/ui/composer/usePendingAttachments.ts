// The attachment list of a channel view: files added by the picker or a drop, their upload states, and the
// local previews, which are released when an attachment goes and when the view closes.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { t } from '../../core/i18n';
import { error as errorToast } from '../../core/toast/toastStore';
import { acceptFiles, MAX_ATTACHMENTS, newAttachment, releaseAttachment, type PendingAttachment } from './pendingAttachments';

export interface PendingAttachments {
  list: PendingAttachment[];
  add: (files: readonly File[]) => void;
  remove: (id: string) => void;
  clear: () => void;
  patch: (id: string, changes: Partial<PendingAttachment>) => void;
  canAddMore: boolean;
  hasAny: boolean;
}

export function usePendingAttachments(): PendingAttachments {
  const [list, setList] = useState<PendingAttachment[]>([]);
  const current = useRef(list);
  current.current = list;

  useEffect(() => () => current.current.forEach(releaseAttachment), []);

  const add = useCallback((files: readonly File[]) => {
    const { accepted, refused } = acceptFiles(current.current.length, files);
    if (accepted.length) {
      const added = accepted.map(newAttachment);
      current.current = [...current.current, ...added];
      setList(current.current);
    }
    if (refused) errorToast(t('chat.attachmentsRefused', { count: refused }));
  }, []);

  const remove = useCallback((id: string) => {
    const gone = current.current.find((attachment) => attachment.id === id);
    if (!gone) return;
    releaseAttachment(gone);
    current.current = current.current.filter((attachment) => attachment.id !== id);
    setList(current.current);
  }, []);

  const clear = useCallback(() => {
    current.current.forEach(releaseAttachment);
    current.current = [];
    setList(current.current);
  }, []);

  const patch = useCallback((id: string, changes: Partial<PendingAttachment>) => {
    current.current = current.current.map((attachment) => (attachment.id === id ? { ...attachment, ...changes } : attachment));
    setList(current.current);
  }, []);

  return useMemo(
    () => ({ list, add, remove, clear, patch, canAddMore: list.length < MAX_ATTACHMENTS, hasAny: list.length > 0 }),
    [list, add, remove, clear, patch],
  );
}
