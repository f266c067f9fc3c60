// Message text as the timeline shows it: mention tokens as coloured pills, http(s) addresses as links that
// ask before leaving the app, everything else as plain text. Nothing of the content is ever read as HTML.
import { Fragment, type MouseEvent, type ReactNode } from 'react';
import { requestExternalLinkOpen } from '../../desktop/externalLinks';
import { tokenizeLinks } from './linkTokens';
import { revealHiddenCharacters } from '../../core/otherText';
import { lookUpMention, splitMentions, type MentionDirectory } from './mentionTokens';

/** Opens the member popout for a user, beside the clicked element. */
export type OpenMember = (userId: string, anchor: HTMLElement, source: 'message-author' | 'message-mention') => void;

/** Opens the member menu for a user at the pointer. */
export type OpenMemberMenu = (userId: string, at: { x: number; y: number }) => void;

/** A link that never navigates the page: a click asks through the external-link dialog. */
export function ExternalLink({ url, children, title }: { url: string; children: ReactNode; title?: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    requestExternalLinkOpen(url, { title: title ?? null });
  };
  return (
    <a className="message-link" href={url} rel="noreferrer noopener" onClick={open} onAuxClick={(event) => event.preventDefault()}>
      {children}
    </a>
  );
}

/** Plain text with its links. */
export function LinkedText({ text }: { text: string }) {
  return (
    <>
      {tokenizeLinks(text).map((token, index) =>
        token.kind === 'link' ? (
          <ExternalLink key={index} url={token.url} title={revealHiddenCharacters(token.text)}>
            {revealHiddenCharacters(token.text)}
          </ExternalLink>
        ) : (
          <Fragment key={index}>{token.text}</Fragment>
        ),
      )}
    </>
  );
}

export interface RichContentProps {
  content: string;
  /** With a directory, mention tokens show as names; without, they stay as written. */
  mentions?: MentionDirectory | null;
  /** Opens the member popout from a user pill (only inside a server). */
  onOpenMember?: OpenMember;
}

export function RichContent({ content, mentions, onOpenMember }: RichContentProps) {
  if (!mentions) return <LinkedText text={content} />;
  return (
    <>
      {splitMentions(content).map((segment, index) => {
        if (segment.kind === 'text') return <LinkedText key={index} text={segment.text} />;
        const look = lookUpMention(segment, mentions);
        const style = look.color ? { color: look.color } : undefined;
        const className = `mention-pill is-${segment.kind}`;
        if (segment.kind === 'user' && look.member && onOpenMember) {
          const userId = segment.id;
          return (
            <button
              key={index}
              type="button"
              className={className}
              style={style}
              onClick={(event) => onOpenMember(userId, event.currentTarget, 'message-mention')}
            >
              @{look.label}
            </button>
          );
        }
        return (
          <span key={index} className={className} style={style}>
            @{look.label}
          </span>
        );
      })}
    </>
  );
}
