import { ApiError } from '../core/errors.ts';
import { optionalNumber, optionalString } from '../domain/validate.ts';
import { newMessage } from '../domain/messaging.ts';
import { messageView } from '../domain/views.ts';
import { postChannelMessage } from '../domain/channelMessages.ts';
import { postConversationMessage } from '../domain/conversations.ts';
import type { Service } from '../core/service.ts';
import type { ControlContext, MessageStream } from './state.ts';

/** Posts one message as `authorId` into a channel or conversation, through the normal pipeline (events, notifications). */
function post(svc: Service, body: Record<string, unknown>, content: string) {
  const authorId = optionalString(body, 'authorId') ?? '';
  if (!svc.state.users[authorId]) throw new ApiError(404, 'control.user_not_found', 'No such author.');
  const channelId = optionalString(body, 'channelId');
  const conversationId = optionalString(body, 'conversationId');
  const input = { content, replyToMessageId: optionalString(body, 'replyToMessageId') ?? null, attachments: [], linkPreview: null };
  if (channelId) {
    const channel = svc.state.channels[channelId];
    if (!channel || channel.type !== 'text') throw new ApiError(404, 'control.channel_not_found', 'No such text channel.');
    return postChannelMessage(svc, channel, newMessage(svc, { channelId }, authorId, input));
  }
  const c = conversationId ? svc.state.conversations[conversationId] : undefined;
  if (!c) throw new ApiError(400, 'control.target_required', 'Give channelId or conversationId.');
  return postConversationMessage(svc, c, newMessage(svc, { conversationId: c.id }, authorId, input));
}

export function postMessage({ svc, body }: ControlContext) {
  const m = post(svc, body, optionalString(body, 'content', 'request.invalid', 4000) ?? 'Hello');
  svc.persist();
  return messageView(svc, m, m.authorId);
}

/** A stream of generated messages at `ratePerSecond`, up to `count` (or until stopped). */
export function startStream({ svc, control, body }: ControlContext) {
  const rate = optionalNumber(body, 'ratePerSecond') ?? 10;
  if (rate <= 0 || rate > 1000) throw new ApiError(400, 'control.rate_invalid', 'ratePerSecond must be in (0, 1000].');
  const limit = optionalNumber(body, 'count') ?? null;
  const prefix = optionalString(body, 'prefix') ?? 'Load message';
  post(svc, body, `${prefix} 0`);
  const id = control.nextId();
  const stream: MessageStream = {
    id,
    sent: 1,
    limit,
    timer: setInterval(() => {
      try {
        post(svc, body, `${prefix} ${stream.sent}`);
        stream.sent++;
        // A finished stream leaves the list with its last message, not a tick later.
        if (stream.limit !== null && stream.sent >= stream.limit) control.stopStream(id);
      } catch {
        control.stopStream(id);
      }
    }, 1000 / rate),
  };
  stream.timer.unref();
  control.streams.set(id, stream);
  if (limit !== null && limit <= 1) control.stopStream(id);
  return { id };
}

export const listStreams = ({ control }: ControlContext) =>
  [...control.streams.values()].map((s) => ({ id: s.id, sent: s.sent, limit: s.limit }));

export function stopStreams({ control, parts }: ControlContext) {
  if (parts[1]) control.stopStream(Number(parts[1]));
  else for (const id of [...control.streams.keys()]) control.stopStream(id);
}
