// The voice engine in the app, in Chromium with fake devices whose microphone plays speech made at test
// time, against the local service and its media stand-in: people in Deep Circuit's Lounge and in a direct
// conversation hear each other, see mutes, deafen, a server mute and a forced move, leave, resume after a
// reload, and meet a refused microphone and a stopped media server.
//
// What a page plays is read from a tap on every Web Audio destination (the engine mixes remote audio through
// Web Audio); what it receives, from an analyser on each remote microphone track.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { poll } from '../scenarios/driver';
import { joinVoiceChannel, logOnFailure, speechWav, startVoiceApp, toast, type VoiceApp } from '../support/voice';
import type { Person } from './people';
import { engine, played, received, voice, type VoiceView } from './voice/appVoice';

let rig: VoiceApp;
const people: Record<string, Person> = {};
let ids: Record<string, string> = {};
let deep = '';
let lounge = '';
let gaming = '';
let dm = '';

/** Opens the app for a demo user; `microphone` false: the person refuses the microphone. */
async function open(username: string, microphone = true): Promise<Person> {
  people[username] = await rig.open(username, { microphone });
  return people[username];
}

const LOUD = 0.01;
const QUIET = 0.001;

const resumeRecord = (page: Page) => page.evaluate(() => sessionStorage.getItem('vesmaro.voice.resume'));

async function serviceVoice(): Promise<Record<string, string | undefined>> {
  const out: Record<string, string | undefined> = {};
  for (const [userId, entry] of rig.service.service.voice.entries()) out[userId] = entry.roomId;
  return out;
}

const participantOf = (view: VoiceView, username: string) => view.participants.find((p) => p.userId === ids[username]);

async function asUser(username: string, method: string, path: string, body?: unknown): Promise<Response> {
  return fetch(`${rig.service.origin}/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${people[username].token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** Both hear each other: received energy on each side, and the page plays it. */
async function hearEachOther(a: string, b: string): Promise<void> {
  for (const [listener, speaker] of [
    [a, b],
    [b, a],
  ]) {
    await poll(
      `${listener} receives ${speaker}'s speech`,
      async () => ((await received(people[listener].page, ids[speaker])) > LOUD ? true : undefined),
      20_000,
    );
    await poll(`${listener}'s page plays it`, async () => ((await played(people[listener].page)) > LOUD ? true : undefined), 10_000);
  }
}

beforeAll(async () => {
  const wav = speechWav('voice-engine', 'Hello from the voice channel. One, two, three, four, five. Can you hear me now?');
  // The browser asks each page for the microphone, so that one can refuse.
  rig = await startVoiceApp(wav, { askPerPage: true });
  ids = rig.world.ids;
  const server = rig.world.server('Deep Circuit');
  deep = server.id;
  lounge = server.channel('Lounge');
  gaming = server.channel('Gaming');
  dm = rig.world.directConversation('ayla', 'demo');
  await Promise.all([open('demo'), open('ayla')]);
}, 180_000);

afterEach(logOnFailure(() => rig?.log));

afterAll(async () => {
  await rig?.close();
});

describe('voice in the app', () => {
  it('two people who click Lounge are in one room and hear each other', async () => {
    await Promise.all([joinVoiceChannel(people.demo.page, 'Lounge'), joinVoiceChannel(people.ayla.page, 'Lounge')]);
    for (const name of ['demo', 'ayla']) {
      await poll(
        `${name} is in Lounge with the other`,
        async () => {
          const view = await voice(people[name].page);
          return view.activeChannelId === lounge && !view.connecting && participantOf(view, name === 'demo' ? 'ayla' : 'demo')
            ? view
            : undefined;
        },
        20_000,
      );
    }
    await hearEachOther('demo', 'ayla');
    expect(JSON.parse((await resumeRecord(people.ayla.page))!)).toEqual({ scope: 'channel', roomId: lounge, serverId: deep });
    await poll(
      'ayla sees demo speaking',
      async () => (participantOf(await voice(people.ayla.page), 'demo')?.isSpeaking ? true : undefined),
      15_000,
    );
  });

  it('mute and unmute are seen by the other side', async () => {
    await engine(people.demo.page, 'toggleMute');
    await poll('ayla sees demo muted', async () => (participantOf(await voice(people.ayla.page), 'demo')?.isMuted ? true : undefined));
    expect((await voice(people.demo.page)).isMuted).toBe(true);
    await engine(people.demo.page, 'toggleMute');
    await poll('ayla sees demo unmuted', async () =>
      participantOf(await voice(people.ayla.page), 'demo')?.isMuted === false ? true : undefined,
    );
  });

  it('deafen silences what the page plays and turns its microphone off; undeafen brings both back', async () => {
    await engine(people.ayla.page, 'toggleDeafen');
    expect(await voice(people.ayla.page)).toMatchObject({ isDeafened: true, isMuted: true });
    await poll('ayla plays nothing', async () => ((await played(people.ayla.page)) < QUIET ? true : undefined));
    await poll('demo sees ayla muted', async () => (participantOf(await voice(people.demo.page), 'ayla')?.isMuted ? true : undefined));
    await engine(people.ayla.page, 'toggleDeafen');
    await poll('ayla plays demo again', async () => ((await played(people.ayla.page)) > LOUD ? true : undefined));
    await poll('demo sees ayla unmuted', async () =>
      participantOf(await voice(people.demo.page), 'ayla')?.isMuted === false ? true : undefined,
    );
  });

  it("a moderator's server mute turns the microphone off with its toast; the unmute turns it back on", async () => {
    expect((await asUser('demo', 'PUT', `/servers/${deep}/members/${ids.ayla}/mute`, { isMuted: true })).ok).toBe(true);
    await toast(people.ayla.page, 'You are server-muted in this server. You can keep listening.').waitFor();
    await poll('demo sees ayla muted', async () => (participantOf(await voice(people.demo.page), 'ayla')?.isMuted ? true : undefined));
    await engine(people.ayla.page, 'toggleMute');
    await toast(people.ayla.page, 'You are server-muted in this server. You can listen, but you cannot turn on the microphone.').waitFor();
    expect((await asUser('demo', 'PUT', `/servers/${deep}/members/${ids.ayla}/mute`, { isMuted: false })).ok).toBe(true);
    await poll('demo sees ayla unmuted', async () =>
      participantOf(await voice(people.demo.page), 'ayla')?.isMuted === false ? true : undefined,
    );
    await poll('demo hears ayla again', async () => ((await received(people.demo.page, ids.ayla)) > LOUD ? true : undefined), 15_000);
  });

  it('a reload resumes the same room', async () => {
    await people.ayla.page.reload();
    await poll(
      'ayla is back in Lounge',
      async () => {
        const view = await voice(people.ayla.page).catch(() => undefined);
        return view?.activeChannelId === lounge && view.inRoom && !view.connecting ? true : undefined;
      },
      30_000,
    );
    await hearEachOther('demo', 'ayla');
  });

  it('a forced move takes the person to the other channel; the first room sees them leave', async () => {
    expect((await asUser('demo', 'PUT', `/servers/${deep}/members/${ids.ayla}/voice-channel`, { channelId: gaming })).ok).toBe(true);
    await poll(
      'ayla is in Gaming',
      async () => {
        const view = await voice(people.ayla.page);
        return view.activeChannelId === gaming && view.inRoom && !view.connecting ? true : undefined;
      },
      20_000,
    );
    await poll('demo sees ayla leave Lounge', async () => (participantOf(await voice(people.demo.page), 'ayla') ? undefined : true));
    expect((await serviceVoice())[ids.ayla]).toBe(gaming);
    expect(JSON.parse((await resumeRecord(people.ayla.page))!)).toMatchObject({ roomId: gaming });
  });

  it('leaving is seen by the other side and ends the session in the service', async () => {
    await joinVoiceChannel(people.demo.page, 'Gaming');
    await poll('demo sees ayla in Gaming', async () => (participantOf(await voice(people.demo.page), 'ayla') ? true : undefined), 20_000);
    await engine(people.ayla.page, 'leaveVoiceChannel');
    await poll('demo sees ayla leave', async () => (participantOf(await voice(people.demo.page), 'ayla') ? undefined : true));
    expect(await voice(people.ayla.page)).toMatchObject({ activeScope: null, inRoom: false, participants: [] });
    expect(await resumeRecord(people.ayla.page)).toBeNull();
    await poll('the service takes ayla out of voice', async () => ((await serviceVoice())[ids.ayla] ? undefined : true));
    await engine(people.demo.page, 'leaveVoiceChannel');
  });

  it("a direct conversation's call: the call buttons join, both hear each other, the ring reaches the other", async () => {
    for (const name of ['demo', 'ayla']) {
      const page = people[name].page;
      await page.locator('.dock-home').click({ timeout: 20_000 });
      await page.locator('.social-inbox-row-title', { hasText: new RegExp(`^${name === 'demo' ? 'Ayla Kaya' : 'Demo Pilot'}$`) }).click();
    }
    // The call button joins and rings; the other joins with the join button.
    await people.demo.page.locator('.conversation-call').click();
    await toast(people.ayla.page, 'Demo Pilot is inviting you to voice chat').waitFor({ timeout: 20_000 });
    await people.ayla.page.locator('.conversation-voice').click();
    for (const name of ['demo', 'ayla']) {
      await poll(
        `${name} is in the call`,
        async () => {
          const view = await voice(people[name].page);
          return view.activeConversationId === dm && !view.connecting && view.participants.length === 2 ? true : undefined;
        },
        20_000,
      );
    }
    await hearEachOther('demo', 'ayla');
    await people.ayla.page.locator('.conversation-voice').click();
    await poll('demo sees ayla leave the call', async () => (participantOf(await voice(people.demo.page), 'ayla') ? undefined : true));
    await engine(people.demo.page, 'leaveConversationVoice');
  });

  it('a refused microphone joins listen-only with its toast', async () => {
    const mert = await open('mert', false);
    await joinVoiceChannel(mert.page, 'Lounge');
    await toast(mert.page, 'You joined the voice channel, but the microphone could not be enabled. Check browser permission.').waitFor({
      timeout: 20_000,
    });
    const view = await voice(mert.page);
    expect(view).toMatchObject({ activeChannelId: lounge, inRoom: true, isMuted: true });
    expect(participantOf(view, 'mert')).toMatchObject({ isMuted: true, isSpeaking: false });
    await engine(mert.page, 'leaveVoiceChannel');
    await mert.close();
  });

  it('the media server stopping drops the room (resume kept); a join then fails with its text and no resume record', async () => {
    const page = people.demo.page;
    await joinVoiceChannel(page, 'Lounge');
    await poll('demo is in Lounge', async () => ((await voice(page)).inRoom && !(await voice(page)).connecting ? true : undefined), 20_000);
    await rig.service.media!.close();
    await poll('the lost room is cleaned up', async () => ((await voice(page)).inRoom ? undefined : true), 30_000);
    expect(await voice(page)).toMatchObject({ activeScope: null, participants: [] });
    expect(JSON.parse((await resumeRecord(page))!)).toMatchObject({ roomId: lounge });
    await joinVoiceChannel(page, 'Gaming');
    await toast(page, 'The voice channel could not be joined.').waitFor({ timeout: 30_000 });
    expect(await resumeRecord(page)).toBeNull();
    expect(await voice(page)).toMatchObject({ activeScope: null, inRoom: false, connecting: false });
    await poll('the service was told', async () => ((await serviceVoice())[ids.demo] ? undefined : true));
  });
});
