import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { messageApi } from '../../core/api/modules/messages';
import { serverApi } from '../../core/api/modules/servers';
import { useLocalService } from '../../core/testing/localService';
import type { Command } from '../../core/servers/records';
import { uploadThroughSession } from '../../desktop/storageUpload';
import { decodeContent, type Draft } from './mentionDraft';
import type { PendingAttachment } from './pendingAttachments';
import { sendDraft, type SendInput } from './sendDraft';

// Sending against the real local service: mention tokens, bot commands, and uploads that fail half way.

const service = useLocalService('demo');
let channelId = '';
let aylaId = '';
let commands: Command[] = [];
let commandChannelId = '';

interface StoredMessage {
  id: string;
  authorUsername: string;
  content: string;
  attachments: { fileName: string }[];
  linkPreview: unknown;
}

const newest = async (channel = channelId) => (await messageApi.getMessages<StoredMessage>(channel)).messages;

function attachment(name: string, bytes = 16): PendingAttachment {
  return {
    id: crypto.randomUUID(),
    file: new File([new Uint8Array(bytes).fill(7)], name, { type: 'text/plain' }),
    previewUrl: null,
    objectKey: null,
    publicUrl: null,
    status: 'pending',
    error: null,
  };
}

/** A send with its attachment list kept like the composer keeps it. */
function input(draft: Draft, overrides: Partial<SendInput> = {}) {
  const list = overrides.attachments ? [...overrides.attachments] : [];
  const state = { list };
  const send: SendInput = {
    channelId,
    draft,
    attachments: list,
    replyTo: null,
    chosenCommand: null,
    commands,
    linkPreview: null,
    previewDismissed: false,
    patchAttachment: (id, changes) => {
      state.list = state.list.map((item) => (item.id === id ? { ...item, ...changes } : item));
    },
    ...overrides,
  };
  return { send, state };
}

// jsdom's FormData and File are not the ones the runtime's fetch sends; the upload needs the runtime's own.
const jsdomForm = { FormData: globalThis.FormData, File: globalThis.File };
beforeAll(async () => {
  globalThis.FormData = (await new Response(new URLSearchParams()).formData()).constructor as typeof FormData;
  globalThis.File = (await import('node:buffer')).File as unknown as typeof File;
});
afterAll(() => Object.assign(globalThis, jsdomForm));

beforeAll(async () => {
  aylaId = await service.userId('ayla');
  const created = await service.control<{ channels: { id: string; type: string }[] }>('POST', 'servers', {
    name: 'Composer',
    ownerUsername: 'demo',
    memberIds: [aylaId],
  });
  channelId = created.channels.find((channel) => channel.type === 'text')!.id;
  // The bot and its commands live in the demo server.
  const deepCircuit = (await service.world()).servers.find((server) => server.name === 'Deep Circuit')!;
  commandChannelId = deepCircuit.channels.find((channel) => channel.name === 'off-topic')!.id;
  await service.signInAs('demo');
  commands = await serverApi.getCommands<Command>(deepCircuit.id);
});

beforeEach(async () => {
  await service.signInAs('demo');
  await service.control('PUT', 'storage', { ready: true });
});

describe('sendDraft', () => {
  it('sends a greeting and a chosen member as the greeting and the user token', async () => {
    const draft: Draft = { text: 'Hello @Ayla Kaya ', mentions: [{ id: aylaId, type: 'user', label: 'Ayla Kaya', start: 6, end: 16 }] };
    await expect(sendDraft(input(draft).send)).resolves.toEqual({ kind: 'sent' });
    expect((await newest()).at(-1)!.content).toBe(`Hello <@${aylaId}>`);
  });

  it('sends nothing for blank text without files, and refuses commands with files, replies or two bots', async () => {
    const requests = () => service.control<unknown[]>('GET', `requests?path=/api/channels/${channelId}/messages&method=POST`);
    const before = (await requests()).length;
    expect(await sendDraft(input({ text: '   ', mentions: [] }).send)).toEqual({ kind: 'nothing' });
    const roll = commands.find((command) => command.name === 'roll')!;
    const withFile = input({ text: '/roll 20', mentions: [] }, { attachments: [attachment('a.txt')] }).send;
    expect(await sendDraft(withFile)).toMatchObject({ kind: 'refused', message: expect.stringContaining('attachments or replies') });
    expect(await sendDraft(input({ text: '/roll', mentions: [] }, { replyTo: { id: 'x' } }).send)).toMatchObject({ kind: 'refused' });
    const twins = [
      { ...roll, id: 'one', name: 'ping' },
      { ...roll, id: 'two', name: 'ping', botDisplayName: 'Other' },
    ];
    expect(await sendDraft(input({ text: '/ping', mentions: [] }, { commands: twins }).send)).toMatchObject({
      kind: 'refused',
      message: expect.stringContaining('more than one bot'),
    });
    expect((await requests()).length).toBe(before);
  });

  it('runs a bot command, and a name no bot has goes out as a message', async () => {
    const here = { channelId: commandChannelId };
    expect(await sendDraft(input({ text: '/roll 20', mentions: [] }, here).send)).toEqual({ kind: 'command' });
    await expect.poll(async () => (await newest(commandChannelId)).at(-1)!.authorUsername, { timeout: 5000 }).toBe('vesbot');
    expect(await sendDraft(input({ text: '/nosuchcommand hi', mentions: [] }, here).send)).toEqual({ kind: 'sent' });
    expect((await newest(commandChannelId)).at(-1)!.content).toBe('/nosuchcommand hi');
  });

  it('keeps the text and the files when an upload fails, and uploads only what is not stored on the next try', async () => {
    const draft = decodeContent(`files for <@${aylaId}>`, {
      members: [{ userId: aylaId, nickname: null, displayName: 'Ayla Kaya', roleIds: [] } as never],
      roles: [],
      userFallback: 'mention',
      roleFallback: 'role',
    });
    // The first file was stored by an earlier try; the storage service is away for the second.
    const stored = await uploadThroughSession(attachment('first.txt').file, (info) =>
      messageApi.createAttachmentUploadSession(channelId, info),
    );
    const first = { ...attachment('first.txt'), status: 'uploaded' as const, ...stored };
    const second = attachment('second.txt');
    const { send, state } = input(draft, { attachments: [first, second] });
    await service.control('PUT', 'storage', { ready: false });
    const failed = await sendDraft(send);
    expect(failed).toEqual({ kind: 'failed', message: 'Dosya depolama alanı hazır değil.', encoded: `files for <@${aylaId}>` });
    expect(state.list.map((item) => item.status)).toEqual(['uploaded', 'error']);
    expect(state.list[1].error).toBe('Dosya depolama alanı hazır değil.');

    await service.control('PUT', 'storage', { ready: true });
    await service.control('DELETE', 'requests');
    const retry = input(draft, { attachments: state.list });
    await expect(sendDraft(retry.send)).resolves.toEqual({ kind: 'sent' });
    const storageRequests = await service.control<unknown[]>('GET', 'requests?path=/storage/upload');
    expect(storageRequests).toHaveLength(1);
    const sent = (await newest()).at(-1)!;
    expect(sent.content).toBe(`files for <@${aylaId}>`);
    expect(sent.attachments.map((file) => file.fileName)).toEqual(['first.txt', 'second.txt']);
  });

  it('sends a dismissed preview as suppressed', async () => {
    const text = 'look https://example.test/page';
    await expect(sendDraft(input({ text, mentions: [] }, { previewDismissed: true }).send)).resolves.toEqual({ kind: 'sent' });
    expect((await newest()).at(-1)!.linkPreview).toBeNull();
  });
});
