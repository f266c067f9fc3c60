import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { participantFromService } from '../../core/calls/participant';
import { readConversationSummary, type ConversationSummary } from '../../core/conversations/records';
import { installRecordedVoice, type RecordedVoice } from '../../core/testing/voice';
import { useVoiceStore } from '../../voice/voiceStore';
import { ConversationHeader } from './ConversationHeader';

const SPOOF = 'Ayla\u202Enwo';

let voice: RecordedVoice;
beforeEach(() => {
  voice = installRecordedVoice();
});
afterEach(() => {
  cleanup();
  voice.uninstall();
  useVoiceStore.getState().resetAll();
});

const group = readConversationSummary({
  id: 'g1',
  type: 'group',
  name: 'Crew',
  members: [
    { userId: 'u1', username: 'ayla', displayName: SPOOF },
    { userId: 'u2', username: 'mert', displayName: 'Mert' },
  ],
  updatedAt: '2026-01-01T10:00:00Z',
}) as ConversationSummary;

describe('the conversation head', () => {
  it("shows members' and callers' names with hidden characters written out, apart from the owner and mute suffixes", () => {
    useVoiceStore.getState().setConversationParticipantsSnapshot(['g1'], {
      g1: [{ ...participantFromService({ userId: 'u1', displayName: SPOOF }), isMuted: true }],
    });
    render(
      <ConversationHeader summary={group} title="Crew" userId="u2" person={null} addable={[]} onAddPeople={() => {}} onRename={() => {}} />,
    );
    const pills = [...document.querySelectorAll('.conversation-pill')];
    const names = pills.map((pill) => pill.querySelector('.conversation-pill-name')?.textContent);
    expect(names).toEqual(['Ayla[U+202E]nwo', 'Mert', 'Ayla[U+202E]nwo']);
    // The owner's suffix and the muted one stand outside the name's own element.
    expect(pills[0].textContent).not.toBe(names[0]);
    expect(pills[2].textContent).not.toBe(names[2]);
    expect(document.body.textContent).not.toContain('\u202E');
  });
});
