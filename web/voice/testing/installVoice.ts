// For view and workspace tests that do not run the start-up module: installs the voice engine start-up
// installs, over the real voice store, with the browser's media backend (in a test environment without
// WebRTC, joining says that voice needs the browser mode). Returns the uninstall.
import { livekitMedia } from '../room/livekitRoom';
import { installVoice } from '../voiceEngine';

export function installAppVoice(): () => void {
  return installVoice(livekitMedia);
}
