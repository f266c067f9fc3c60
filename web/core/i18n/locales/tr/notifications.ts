import type { Messages } from '../../types';
import { count, nameOr } from '../params';

const actor = (value: string | number | null | undefined) => nameOr(value, 'Birisi');

export default {
  'notifications.actor.someone': 'Birisi',
  'notifications.center.aria': 'Bildirimler',
  'notifications.center.closeAria': 'Bildirimleri kapat',
  'notifications.center.emptyBody': 'Yeni bahsetmeler geldiğinde burada görünecek.',
  'notifications.center.emptyTitle': 'Bildirim yok',
  'notifications.center.markAllRead': 'Okundu olarak işaretle',
  'notifications.center.subtitleEmpty': 'Şu anda yeni bildirim yok.',
  'notifications.center.subtitleUnread': 'Yeni bahsetmeler ve etkinlikler burada toplanır.',
  'notifications.center.title': 'Bildirimler',
  'notifications.center.unreadCount': (p = {}) => `${count(p.count)} okunmamış`,
  'notifications.headline.callDefault': 'Sesli sohbet daveti',
  'notifications.headline.conversationDefault': 'Yeni sohbet etkinliği',
  'notifications.headline.default': 'Yeni bildirim',
  'notifications.headline.friendAccepted': (p = {}) => `${actor(p.actor)} isteğini kabul etti`,
  'notifications.headline.friendRequest': (p = {}) => `${actor(p.actor)} sana arkadaşlık isteği gönderdi`,
  'notifications.headline.reaction': (p = {}) => `${actor(p.actor)} mesajına tepki verdi`,
  'notifications.headline.reply': (p = {}) => `${actor(p.actor)} mesajını yanıtladı`,
  'notifications.headline.tag': (p = {}) => `${actor(p.actor)} senden bahsetti`,
  'notifications.kind.call': 'Arama',
  'notifications.kind.conversation': 'Sohbet',
  'notifications.kind.default': 'Bildirim',
  'notifications.kind.friend': 'Arkadaş',
  'notifications.kind.reaction': 'Tepki',
  'notifications.kind.reply': 'Yanıt',
  'notifications.kind.tag': 'Bahsetme',
  'notifications.preview.default': 'Ayrıntıları görmek için bildirimi aç.',
  'notifications.preview.tag': 'Son sohbet ayrıntılarını görmek için bildirimi aç.',
  'notifications.time.justNow': 'Az önce',
  'notifications.launcherAria': 'Bildirimleri aç',
  'notifications.desktop.defaultText': 'Yeni bildirim',
  'notifications.desktop.openAction': 'Aç',
  'notifications.context.unknownServer': 'Bilinmeyen sunucu',
} satisfies Messages;
