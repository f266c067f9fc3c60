import type { Service } from '../core/service.ts';
import { badRequest, notFound } from '../core/errors.ts';
import type { Channel } from '../core/state.ts';
import { objectBody, optionalString } from './validate.ts';
import { newMessage, setReaction } from './messaging.ts';
import { postChannelMessage } from './channelMessages.ts';

/** Runs a slash command of the channel's server; the bot's answer arrives as a `NewMessage`. */
export function runBotCommand(svc: Service, channel: Channel, userId: string, body: unknown): void {
  const b = objectBody(body);
  const commandId = optionalString(b, 'commandId', 'messages.command_selection_required');
  if (!commandId) throw badRequest('messages.command_selection_required', 'Choose a command.');
  const command = svc.state.commands[commandId];
  if (!command || command.serverId !== channel.serverId) throw notFound('messages.command_target_not_found', 'Unknown command.');
  const raw = (optionalString(b, 'rawInput', 'messages.command_format_invalid', 2000) ?? '').trim();
  const match = /^\/(\S+)\s*(.*)$/s.exec(raw);
  if (!match) throw badRequest('messages.command_format_invalid', 'A command starts with "/".');
  if (match[1].toLowerCase() !== command.name) throw badRequest('messages.command_name_mismatch', 'The command name does not match.');
  const arg = match[2].trim();
  const required = command.options.filter((o) => o.required);
  if (required.length > 0 && !arg)
    throw badRequest('messages.command_validation_failed', `"${required[0].name}" is required.`, { option: required[0].name });
  const user = svc.state.users[userId];
  let content: string;
  switch (command.name) {
    case 'roll': {
      const sides = arg ? Number(arg) : 6;
      if (!Number.isInteger(sides) || sides < 2 || sides > 1000)
        throw badRequest('messages.command_validation_failed', 'sides must be a whole number from 2 to 1000.');
      content = `🎲 ${user.displayName} rolled ${1 + Math.floor(Math.random() * sides)} (1–${sides})`;
      break;
    }
    case 'poll':
      content = `📊 Poll by ${user.displayName}: ${arg.slice(0, 300)}`;
      break;
    default:
      content = `Commands: ${Object.values(svc.state.commands)
        .filter((c) => c.serverId === channel.serverId)
        .map((c) => `/${c.name}`)
        .join(', ')}`;
  }
  const m = newMessage(svc, { channelId: channel.id }, command.botUserId, {
    content,
    replyToMessageId: null,
    attachments: [],
    linkPreview: null,
  });
  if (command.name === 'poll') {
    for (const e of ['👍', '👎'])
      setReaction(m, { key: e, kind: 'unicode', unicodeEmoji: e, customEmojiId: null }, command.botUserId, true);
  }
  postChannelMessage(svc, channel, m);
}
