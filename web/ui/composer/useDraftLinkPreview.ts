// The preview of the first link while a message is typed: asked for 350 ms after the link last changed,
// cancelled when it changes again or the composer goes away; a dismissed link stays without a card until
// another link is typed.
import { useCallback, useEffect, useState } from 'react';
import { linkPreviewApi } from '../../core/api/modules/linkPreview';
import type { LinkPreview } from '../../core/messages/records';
import { firstLink } from '../timeline/linkTokens';

export const LINK_PREVIEW_DELAY_MS = 350;

const text = (value: unknown) => (typeof value === 'string' && value ? value : null);

function readPreview(raw: unknown, url: string): LinkPreview | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const record = raw as Record<string, unknown>;
  return {
    url: text(record.url) ?? url,
    siteName: text(record.siteName),
    title: text(record.title),
    description: text(record.description),
    imageUrl: text(record.imageUrl),
  };
}

export interface DraftLinkPreview {
  /** The link the card is about. */
  link: string | null;
  preview: LinkPreview | null;
  loading: boolean;
  /** The card is shown (loading, or a preview that was not dismissed). */
  visible: boolean;
  dismissed: boolean;
  dismiss: () => void;
}

export function useDraftLinkPreview(displayText: string, isCommand: boolean): DraftLinkPreview {
  const link = firstLink(displayText);
  const [resolved, setResolved] = useState<{ link: string; preview: LinkPreview } | null>(null);
  const [loading, setLoading] = useState(false);
  const [dismissedLink, setDismissedLink] = useState<string | null>(null);

  useEffect(() => {
    if (!link) {
      setResolved(null);
      setLoading(false);
      setDismissedLink(null);
      return;
    }
    if (isCommand || link === dismissedLink) {
      setLoading(false);
      return;
    }
    if (resolved?.link === link) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setLoading(true);
      linkPreviewApi
        .resolve<unknown>(link, controller.signal)
        .then((answer) => {
          if (controller.signal.aborted) return;
          const preview = readPreview(answer, link);
          setResolved(preview ? { link, preview } : null);
        })
        .catch(() => {
          if (!controller.signal.aborted) setResolved(null);
        })
        .finally(() => {
          if (!controller.signal.aborted) setLoading(false);
        });
    }, LINK_PREVIEW_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
    // The answer for this link is kept in `resolved`; asking again for it is not needed.
  }, [link, isCommand, dismissedLink]);

  const dismiss = useCallback(() => setDismissedLink(link), [link]);
  const preview = resolved && resolved.link === link ? resolved.preview : null;
  const dismissed = !!link && link === dismissedLink;
  return { link, preview, loading: loading && !dismissed, visible: !dismissed && (loading || !!preview), dismissed, dismiss };
}
