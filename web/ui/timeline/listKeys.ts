// The message list as one stop of the Tab order: Tab enters the list itself, the arrow keys (and Home and
// End) move between messages, Tab from a message walks its own controls (author, links, actions) and then
// leaves the list for the composer; Shift+Tab walks back the same way. Coming back with Shift+Tab from the
// composer lands on the list, not on the last control of the last message.
import type { FocusEvent, KeyboardEvent } from 'react';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

const visible = (element: HTMLElement) => element.getClientRects().length > 0;

function controlsOf(row: HTMLElement): HTMLElement[] {
  return [...row.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(visible);
}

function rowsOf(list: HTMLElement): HTMLElement[] {
  return [...list.querySelectorAll<HTMLElement>('.message-row')];
}

function focusRow(row: HTMLElement | undefined): void {
  if (!row) return;
  row.focus({ preventScroll: true });
  row.scrollIntoView({ block: 'nearest' });
}

/** The first control after the list: the composer's text area when it takes text, else its first control. */
function focusAfterList(list: HTMLElement): boolean {
  const view = list.closest('.channel-view');
  const area = view?.querySelector<HTMLElement>('.composer-input:not([disabled])');
  const next =
    area ?? [...(view?.querySelectorAll<HTMLElement>(`.composer ${FOCUSABLE.split(', ').join(', .composer ')}`) ?? [])].find(visible);
  if (!next) return false;
  next.focus();
  return true;
}

export function onListKeyDown(event: KeyboardEvent<HTMLElement>): void {
  const list = event.currentTarget;
  const target = event.target as HTMLElement;
  const scroller = list.querySelector<HTMLElement>('.timeline-scroller');
  // Pickers and dialogs opened from a message are drawn elsewhere in the page; their keys are their own.
  if (!list.contains(target) || event.altKey || event.ctrlKey || event.metaKey) return;
  const row = target.closest<HTMLElement>('.message-row');
  const onRowItself = row !== null && target === row;

  if (event.key === 'ArrowDown' || event.key === 'ArrowUp' || event.key === 'Home' || event.key === 'End') {
    // Inside a text field (the editor) the keys are the field's.
    if (!(target === scroller || onRowItself)) return;
    const rows = rowsOf(list);
    if (rows.length === 0) return;
    event.preventDefault();
    const index = row ? rows.indexOf(row) : -1;
    if (event.key === 'Home') return focusRow(rows[0]);
    if (event.key === 'End') return focusRow(rows[rows.length - 1]);
    // From the list itself the arrows start at the newest message in view.
    if (index < 0) return focusRow(event.key === 'ArrowUp' ? rows[rows.length - 1] : rows[0]);
    focusRow(rows[Math.max(0, Math.min(rows.length - 1, index + (event.key === 'ArrowDown' ? 1 : -1)))]);
    return;
  }

  if (event.key !== 'Tab' || target.matches('textarea, input')) return;
  if (!event.shiftKey) {
    if (row) {
      const controls = controlsOf(row);
      const next = onRowItself ? controls[0] : controls[controls.indexOf(target) + 1];
      if (next) {
        event.preventDefault();
        next.focus();
        return;
      }
    }
    if (focusAfterList(list)) event.preventDefault();
    return;
  }
  if (target === scroller) return;
  event.preventDefault();
  if (row && !onRowItself) {
    const controls = controlsOf(row);
    const index = controls.indexOf(target);
    if (index > 0) controls[index - 1].focus();
    else row.focus({ preventScroll: true });
    return;
  }
  scroller?.focus({ preventScroll: true });
}

/** Tab or Shift+Tab from outside into a control inside the list lands on the list itself. */
export function onListFocus(event: FocusEvent<HTMLElement>): void {
  const list = event.currentTarget;
  const from = event.relatedTarget as Node | null;
  const scroller = list.querySelector<HTMLElement>('.timeline-scroller');
  const target = event.target as HTMLElement;
  if (!list.contains(target)) return;
  // Only a focus the keyboard moved (a click on a control keeps its focus there).
  if (!scroller || target === scroller || (from && list.contains(from)) || !target.matches(':focus-visible')) return;
  if (target.closest('.message-editor')) return;
  scroller.focus({ preventScroll: true });
}
