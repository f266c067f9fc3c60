import type { RealtimeVoice } from '../core/realtime/links';
import { useVoiceStore } from './voiceStore';

// What the realtime event handlers may do with voice: read the session, write the presence lists. The
// engine's operations join this record once the engine exists.

const voice = () => useVoiceStore.getState();

export const realtimeVoice: RealtimeVoice = {
  session: () => {
    const { activeScope, activeChannelId, activeConversationId } = voice();
    return { activeScope, activeChannelId, activeConversationId };
  },
  upsertChannelParticipant: (channelId, participant) => voice().upsertChannelParticipant(channelId, participant),
  removeChannelParticipant: (channelId, userId) => voice().removeChannelParticipant(channelId, userId),
  upsertConversationParticipant: (conversationId, participant) => voice().upsertConversationParticipant(conversationId, participant),
  removeConversationParticipant: (conversationId, userId) => voice().removeConversationParticipant(conversationId, userId),
  addParticipant: (participant) => voice().addParticipant(participant),
  removeParticipant: (userId) => voice().removeParticipant(userId),
  updateUserProfile: (userId, changes) => voice().updateUserProfile(userId, changes),
};
