// What the views do to the voice session when a person acts: join a voice channel they chose (from the
// channel list or the stage), leave it back to the text channel, and the engine operations of the controls,
// whose failures are logged (the engine shows its own texts).
import { describeVoiceFailure, voiceEngine } from '../../core/calls/voiceEngine';
import { warnFailure } from '../../core/diagnostics';
import { firstTextChannelId, useServerStore } from '../../core/servers/serverStore';
import { error as showError } from '../../core/toast/toastStore';
import { useVoiceStore } from '../voiceStore';

/** Runs an engine operation for a control; a failure is logged as "[voice] <what> failed". */
export function runVoiceAction(what: string, action: () => Promise<void>): Promise<void> {
  return action().catch((error: unknown) => warnFailure(`[voice] ${what} failed`, error));
}

/** Shows the voice channel (a stream shown in the centre gives way) and joins it; a failure is said in a toast. */
export function joinChosenVoiceChannel(channelId: string): void {
  useVoiceStore.getState().setActiveScreenShare(null);
  useServerStore.getState().setActiveChannel(channelId);
  void voiceEngine()
    .joinVoiceChannel(channelId)
    .catch((error: unknown) => {
      warnFailure('[voice] join failed', error);
      showError(describeVoiceFailure(error, 'voice.service.channelJoinFailed'));
    });
}

/** Back to the server's text channel last shown (else its first), then the session ends. */
export function leaveToTextChannel(serverId: string): void {
  const store = useServerStore.getState();
  store.setActiveChannel(store.activeTextChannelId ?? firstTextChannelId(store.channels[serverId]));
  void runVoiceAction('leave', () => voiceEngine().leaveVoiceChannel());
}
