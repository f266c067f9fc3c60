// For view and workspace tests that do not run the start-up module: installs the voice engine start-up
// installs, over the real voice store. Returns the uninstall.
import { installVoiceEngine } from '../../core/voice/voiceEngine';
import { voiceEngineStandIn } from '../voiceEngineStandIn';
import { useVoiceStore } from '../voiceStore';

export function installAppVoice(): () => void {
  return installVoiceEngine({ engine: voiceEngineStandIn, presence: () => useVoiceStore.getState() });
}
