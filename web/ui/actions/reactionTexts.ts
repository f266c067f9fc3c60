// The reaction picker's unicode set and the texts of reactions that the product shows in Turkish in every
// language (pill names and tooltips, the details dialog's fallbacks).

/** The unicode emoji of the picker, in their order. */
export const UNICODE_PICKER_SET = [
  '😀', '😁', '😂', '🤣', '😅', '😊', '😍', '😘', '😎', '🤩', '😏', '🤔', '😴', '😭', '😡', '🥳',
  '🎉', '✨', '🔥', '💯', '👍', '👎', '🙏', '👏', '💖', '💙', '💚', '💜', '🤍', '💔', '👀', '🫡',
  '🤝', '✅', '❌', '⚡', '🌈', '☕', '🍯', '🎮', '🧠', '🚀', '🫶', '🤯', '😬', '😄', '😷', '🤖',
] as const;

export const REACTION_TEXTS = {
  pillName: (emoji: string, count: number) => `${emoji} ile tepki verildi, ${count} kişi`,
  detailsName: (emoji: string) => `${emoji} tepkisini görüntüle`,
  detailsTooltip: 'Kimler tepki verdi',
  add: 'Tepki ekle',
  detailsTitle: 'Tepki detayları',
  detailsSubtitle: (count: number) => `${count} tepki`,
  detailsSubtitleFallback: 'Tepki listesi',
} as const;
