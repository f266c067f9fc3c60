// Keeps the web view from behaving like a browser tab: no page context menu outside
// editable text, no reload and no developer tools from the keyboard.

function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const el = target.closest('input, textarea, [contenteditable]');
  if (!el) return false;
  if (el.hasAttribute('contenteditable')) return el.getAttribute('contenteditable') !== 'false';
  return true;
}

export function isBlockedShortcut(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const mod = e.ctrlKey || e.metaKey;
  if (key === 'F5' || key === 'F12') return true;
  if (mod && (key === 'r' || key === 'u')) return true;
  if (e.metaKey && e.altKey && key === 'i') return true;
  // With Alt held on a Mac the key may arrive as a dead or composed character.
  if (e.metaKey && e.altKey && (e as KeyboardEvent).code === 'KeyI') return true;
  if (e.ctrlKey && e.shiftKey && (key === 'i' || key === 'j')) return true;
  return false;
}

// eslint-disable-next-line no-restricted-syntax -- the guards' removal while installed, once per document
let installed: (() => void) | null = null;

/** Installs the guards once; returns the function that removes them. */
export function installInputGuards(target: Window = window): () => void {
  if (installed) return installed;
  const onContextMenu = (e: MouseEvent) => {
    if (!isEditableTarget(e.target)) e.preventDefault();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (isBlockedShortcut(e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  target.addEventListener('contextmenu', onContextMenu, true);
  target.addEventListener('keydown', onKeyDown, true);
  installed = () => {
    target.removeEventListener('contextmenu', onContextMenu, true);
    target.removeEventListener('keydown', onKeyDown, true);
    installed = null;
  };
  return installed;
}
