// The voice views, loaded on first use: the shell places each in its slot (see web/voice/README.md).
export { AudioSettingsPanel } from './AudioSettingsPanel';
export { UserPanelVoiceControls, VoiceConnectionBadge } from './UserPanelVoice';
export { VoiceChannelPeople } from './VoiceChannelPeople';
export { VoiceStageView } from './VoiceStageView';
export { ScreenShareModal } from './ScreenShareModal';
export { ShownScreenShare } from './ScreenShareView';
