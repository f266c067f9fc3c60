// Who is in the call of each conversation, fetched from the service (at boot and for a new group) and
// stored as a snapshot. The live changes arrive as realtime events.
import { conversationApi } from '../core/api/modules/conversations';
import { participantFromService, type VoiceParticipant } from '../core/calls/participant';
import { warnFailure } from '../core/diagnostics';
import { useVoiceStore } from './voiceStore';

/**
 * Fetches the voice participants of the given conversations at once and stores those that answered; a
 * conversation whose request failed keeps what the store had.
 */
export async function loadConversationVoiceParticipants(conversationIds: readonly string[]): Promise<void> {
  if (conversationIds.length === 0) return;
  const answers = await Promise.allSettled(conversationIds.map((id) => conversationApi.getVoiceParticipants(id)));
  const loaded: string[] = [];
  const byConversation: Record<string, VoiceParticipant[]> = {};
  answers.forEach((answer, index) => {
    if (answer.status === 'rejected') warnFailure('[voice] reading who is in the call failed', answer.reason);
    if (answer.status !== 'fulfilled' || !Array.isArray(answer.value)) return;
    const id = conversationIds[index];
    loaded.push(id);
    byConversation[id] = answer.value.filter((entry) => typeof entry?.userId === 'string').map(participantFromService);
  });
  if (loaded.length > 0) useVoiceStore.getState().setConversationParticipantsSnapshot(loaded, byConversation);
}

/** Fetches who is in one conversation's call; a failed fetch lists nobody. Never fails. */
export async function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  let participants: VoiceParticipant[] = [];
  try {
    const answer = await conversationApi.getVoiceParticipants(conversationId);
    if (Array.isArray(answer)) participants = answer.filter((entry) => typeof entry?.userId === 'string').map(participantFromService);
  } catch (error) {
    // Nobody is shown in the call; the next event or refresh corrects it.
    warnFailure('[voice] reading who is in the call failed', error);
  }
  useVoiceStore.getState().setConversationParticipantsSnapshot([conversationId], { [conversationId]: participants });
}
