// Slash commands of the server's bots: recognising a command being typed, the suggestion list, applying a
// choice and deciding which command a draft runs.
import { compareText, type Locale } from '../../core/i18n';
import type { Command } from '../../core/servers/records';

export const MAX_COMMAND_SUGGESTIONS = 8;

export interface CommandWord {
  /** Index just after the "/". */
  start: number;
  /** Index of the white space after the word, or the text's end. */
  end: number;
  /** The typed name, in lower case. */
  name: string;
}

/** The command word when the first character that is not white space is "/", else null. */
export function commandWord(text: string): CommandWord | null {
  const slash = text.search(/\S/);
  if (slash < 0 || text[slash] !== '/') return null;
  const start = slash + 1;
  const rest = text.slice(start).search(/\s/);
  const end = rest < 0 ? text.length : start + rest;
  return { start, end, name: text.slice(start, end).toLowerCase() };
}

/** The query of the suggestion list while the caret lies within the command word, else null. */
export function commandQuery(text: string, caret: number): string | null {
  const word = commandWord(text);
  if (!word || caret < word.start || caret > word.end) return null;
  return text.slice(word.start, caret).trim().toLowerCase();
}

/** Commands matching the query, names beginning with it first, then by name and bot; at most eight. */
export function commandSuggestions(commands: readonly Command[], query: string, locale: Locale): Command[] {
  const q = query.toLowerCase();
  const matching = q
    ? commands.filter(
        (command) =>
          command.name.includes(q) || command.description.toLowerCase().includes(q) || command.botDisplayName.toLowerCase().includes(q),
      )
    : [...commands];
  const leads = (command: Command) => (q && command.name.startsWith(q) ? 0 : 1);
  return matching
    .sort(
      (a, b) =>
        leads(a) - leads(b) ||
        compareText(a.name, b.name, undefined, locale) ||
        compareText(a.botDisplayName, b.botDisplayName, undefined, locale),
    )
    .slice(0, MAX_COMMAND_SUGGESTIONS);
}

/** "/name <required> [optional]". */
export function commandSyntax(command: Pick<Command, 'name' | 'options'>): string {
  return [`/${command.name}`, ...command.options.map((option) => (option.required ? `<${option.name}>` : `[${option.name}]`))].join(' ');
}

/** Replaces the command word by the command's name followed by one space; gives the text and the caret. */
export function applyCommand(text: string, command: Pick<Command, 'name'>): { text: string; caret: number } {
  const word = commandWord(text);
  if (!word) return { text, caret: text.length };
  const rest = text.slice(word.end);
  const next = `${text.slice(0, word.start)}${command.name}${rest.startsWith(' ') ? '' : ' '}${rest}`;
  return { text: next, caret: word.start + command.name.length + 1 };
}

/**
 * The command the draft runs: the chosen one while its name is typed, else the only command with the typed
 * name, else none.
 */
export function resolveCommand(typedName: string, chosen: Command | null, commands: readonly Command[]): Command | null {
  if (chosen && chosen.name === typedName) return chosen;
  const named = commands.filter((command) => command.name === typedName);
  return named.length === 1 ? named[0] : null;
}

/** Whether more than one bot registers the typed name (and none was chosen). */
export function isAmbiguous(typedName: string, chosen: Command | null, commands: readonly Command[]): boolean {
  return !(chosen && chosen.name === typedName) && commands.filter((command) => command.name === typedName).length > 1;
}
