// Where the user is talking, followed from the stores: the presence button of the user panel shows it
// instead of the presence while a voice session runs.
import { useConversationStore } from '../../core/conversations/conversationStore';
import { useI18n } from '../../core/i18n';
import { useServerStore } from '../../core/servers/serverStore';
import { useVoiceStore } from '../voiceStore';
import { voiceLocationLabel } from './voiceLooks';

/** "server / channel" or the call's label while in a voice session; null otherwise. */
export function useVoiceLocationLabel(): string | null {
  // The fallback label is a text of the dictionary: follow the language.
  useI18n();
  const activeScope = useVoiceStore((state) => state.activeScope);
  const activeChannelId = useVoiceStore((state) => state.activeChannelId);
  const activeConversationId = useVoiceStore((state) => state.activeConversationId);
  const servers = useServerStore((state) => state.servers);
  const channels = useServerStore((state) => state.channels);
  const summary = useConversationStore((state) => (activeConversationId ? state.summaries[activeConversationId] : undefined));
  const summaries = activeConversationId && summary ? { [activeConversationId]: summary } : {};
  return voiceLocationLabel({ activeScope, activeChannelId, activeConversationId }, servers, channels, summaries);
}
