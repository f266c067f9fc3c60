import type { Service } from './core/service.ts';
import { ApiError } from './core/errors.ts';
import { objectBody, optionalBoolean, optionalNumber, optionalString } from './domain/validate.ts';
import { newMessage } from './domain/messaging.ts';
import { messageView } from './domain/views.ts';
import { postChannelMessage } from './routes/channelMessages.ts';
import { postConversationMessage } from './routes/conversations.ts';
import { joinVoice, leaveVoice } from './domain/voice.ts';

type Handler = (svc: Service, body: Record<string, unknown>, url: URL, parts: string[]) => unknown;

interface Stream {
  id: number;
  timer: NodeJS.Timeout;
  sent: number;
  limit: number | null;
}

const streams = new Map<Service, Map<number, Stream>>();
let streamSeq = 0;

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

export const controlExtensions: { routes: Record<string, Handler>; stopAll(svc: Service): void } = {
  routes: {
    'POST messages': (svc, body) => {
      const m = post(svc, body, optionalString(body, 'content', 'request.invalid', 4000) ?? 'Hello');
      svc.persist();
      return messageView(svc, m, m.authorId);
    },
    /** A stream of generated messages at `ratePerSecond`, up to `count` (or until stopped). */
    'POST streams': (svc, body) => {
      const rate = optionalNumber(body, 'ratePerSecond') ?? 10;
      if (rate <= 0 || rate > 1000) throw new ApiError(400, 'control.rate_invalid', 'ratePerSecond must be in (0, 1000].');
      const limit = optionalNumber(body, 'count') ?? null;
      const prefix = optionalString(body, 'prefix') ?? 'Load message';
      post(svc, body, `${prefix} 0`);
      const id = ++streamSeq;
      const stream: Stream = { id, sent: 1, limit, timer: setInterval(() => {
        try {
          post(svc, body, `${prefix} ${stream.sent}`);
          stream.sent++;
          // A finished stream leaves the list with its last message, not a tick later.
          if (stream.limit !== null && stream.sent >= stream.limit) stop(svc, id);
        } catch {
          stop(svc, id);
        }
      }, 1000 / rate) };
      stream.timer.unref();
      let map = streams.get(svc);
      if (!map) streams.set(svc, (map = new Map()));
      map.set(id, stream);
      if (limit !== null && limit <= 1) stop(svc, id);
      return { id };
    },
    'GET streams': (svc) => [...(streams.get(svc)?.values() ?? [])].map((s) => ({ id: s.id, sent: s.sent, limit: s.limit })),
    'DELETE streams': (svc, _b, _u, parts) => {
      if (parts[1]) stop(svc, Number(parts[1]));
      else controlExtensions.stopAll(svc);
    },
    /** Puts a user into a voice room (`channelId` or `conversationId`) or, with neither, out of voice. */
    'POST voice': (svc, body) => {
      const userId = optionalString(body, 'userId') ?? '';
      if (!svc.state.users[userId]) throw new ApiError(404, 'control.user_not_found', 'No such user.');
      const channelId = optionalString(body, 'channelId');
      const conversationId = optionalString(body, 'conversationId');
      if (channelId) {
        const channel = svc.state.channels[channelId];
        if (!channel || channel.type !== 'voice') throw new ApiError(404, 'control.channel_not_found', 'No such voice channel.');
        return joinVoice(svc, userId, 'channel', channel.id, channel.serverId, { canPublishMicrophone: true, canShareScreen: true });
      }
      if (conversationId) {
        if (!svc.state.conversations[conversationId]) throw new ApiError(404, 'control.conversation_not_found', 'No such conversation.');
        return joinVoice(svc, userId, 'conversation', conversationId, null, { canPublishMicrophone: true, canShareScreen: true });
      }
      leaveVoice(svc, userId);
    },
    'PUT storage': (svc, body) => {
      const ready = optionalBoolean(objectBody(body), 'ready');
      if (ready === undefined) throw new ApiError(400, 'control.ready_required', '"ready" is required.');
      svc.storageReady = ready;
      return { ready };
    },
    'PUT config': (svc, body) => {
      const limit = optionalNumber(body, 'uploadLimitBytes');
      if (limit !== undefined) svc.config.uploadLimitBytes = limit;
      const policy = optionalNumber(body, 'uploadPolicySeconds');
      if (policy !== undefined) svc.config.uploadPolicySeconds = policy;
      const handoff = optionalNumber(body, 'handoffSeconds');
      if (handoff !== undefined) svc.config.handoffSeconds = handoff;
      return { uploadLimitBytes: svc.config.uploadLimitBytes, uploadPolicySeconds: svc.config.uploadPolicySeconds, handoffSeconds: svc.config.handoffSeconds };
    },
  },
  stopAll(svc) {
    for (const id of [...(streams.get(svc)?.keys() ?? [])]) stop(svc, id);
    svc.storageReady = true;
  },
};

function stop(svc: Service, id: number): void {
  const s = streams.get(svc)?.get(id);
  if (!s) return;
  clearInterval(s.timer);
  streams.get(svc)!.delete(id);
}
