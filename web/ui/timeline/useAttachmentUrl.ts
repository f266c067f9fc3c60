import { useEffect, useState } from 'react';
import type { Attachment } from '../../core/messages/records';
import { accessUrl, knownAccessUrl } from '../../core/messages/attachmentAccess';
import { serviceAddress } from '../../core/urls';

/**
 * The address to show an attachment from: a known fresh address at once, else the attachment's own address
 * until a fresh one arrives (on failure the own address stays). `fresh` tells whether the fresh one is there.
 */
export function useAttachmentUrl(channelId: string, messageId: string, attachment: Pick<Attachment, 'id' | 'url'>) {
  const [url, setUrl] = useState(() => knownAccessUrl(attachment.id));
  useEffect(() => {
    let wanted = true;
    setUrl(knownAccessUrl(attachment.id));
    void accessUrl(channelId, messageId, attachment).then((fresh) => {
      if (wanted) setUrl(fresh);
    });
    return () => {
      wanted = false;
    };
  }, [channelId, messageId, attachment.id, attachment.url]);
  // Only an http(s) address is ever shown or saved from.
  return { url: serviceAddress(url ?? attachment.url), fresh: url !== null && serviceAddress(url) !== null };
}
