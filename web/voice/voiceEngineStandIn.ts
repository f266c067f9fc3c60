// The voice engine of a build that cannot connect to voice rooms yet. It is honest about it: a join or a
// ring is refused with a dictionary text the caller shows, and everything that only acts inside a session
// finds none. What does not need a room is real: the conversation call lists are fetched, the push-to-talk
// key is mirrored to the store, and the resume record is read (there is never one to find, since nothing
// joins, but a record a newer build left behind is still read correctly).
import { t } from '../core/i18n';
import { toast } from '../core/toast/toastStore';
import { VoiceUnavailableError, type VoiceEngine } from '../core/voice/voiceEngine';
import { refreshConversationVoiceParticipants } from './conversationVoice';
import { readVoiceResume } from './voiceResume';
import { useVoiceStore } from './voiceStore';

const refuse = () => Promise.reject(new VoiceUnavailableError(t('voice.service.engineUnavailable')));
const nothingToDo = () => Promise.resolve();

export const voiceEngineStandIn: VoiceEngine = {
  joinVoiceChannel: refuse,
  joinConversationVoice: refuse,
  pingConversationVoice: refuse,
  // Without a session there is nothing to leave, mute, deafen or stop.
  leaveActiveVoiceSession: nothingToDo,
  leaveVoiceChannel: nothingToDo,
  leaveConversationVoice: nothingToDo,
  syncServerVoiceMuteState: nothingToDo,
  toggleDeafen: nothingToDo,
  toggleMute: nothingToDo,
  stopScreenShare: nothingToDo,
  syncScreenShares: () => {},
  refreshConversationVoiceParticipants,
  setPushToTalkActive: async (pressed) => useVoiceStore.getState().setPushToTalkPressed(pressed),
  readVoiceResume,
  startScreenShare: async (silent = false) => {
    if (!silent) toast.info(t('voice.screenShare.requireVoice'));
  },
  restartScreenShare: async () => {},
};
