// Arranging the channel column: dragging channels and categories to a drop slot (and Alt+Up / Alt+Down
// for the same from the keyboard), and the context menus that create, edit, delete and set rules.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../../core/i18n';
import { buildChannelTree } from '../../../core/servers/channelTree';
import type { Permission } from '../../../core/servers/permissions';
import { useServerStore } from '../../../core/servers/serverStore';
import type { MenuEntry } from '../../../widgets/Menu';
import type { Point } from '../../../widgets/menuPosition';
import { usePointerDrag } from '../../../widgets/usePointerDrag';
import { openAdminDialog } from '../../../core/workspace/adminDialogStore';
import { applyLayout, applyLayoutInTurn } from './applyLayout';
import { useChannelReorderStore } from '../../../core/servers/channelReorder';
import { keyboardTarget, moveInLayout, type DropTarget, type LayoutItem } from '../../../core/servers/channelLayout';

import './arrange.css';

/** How far from a row's top or bottom edge a secondary click counts as one on the slot there. */
const SLOT_EDGE = 5;

export interface DragView {
  item: LayoutItem;
  label: string;
  glyph: string;
  previewKey: string;
  target: DropTarget | null;
  at: Point;
}

export interface ChannelMenu {
  at: Point;
  entries: MenuEntry[];
}

/** The empty part of the tree under its last entry is the slot after the last top-level entry. */
function belowTheTree(tree: HTMLElement, y: number): DropTarget | null {
  const entries = tree.querySelectorAll(':scope > [data-top-index]');
  const last = entries[entries.length - 1];
  return !last || y >= last.getBoundingClientRect().bottom ? { scope: 'top-level', index: entries.length } : null;
}

/** Where a pointer over the tree would drop the item (the slot under it), or null. */
function targetAt(tree: HTMLElement, x: number, y: number, item: LayoutItem): DropTarget | null {
  const element = document.elementFromPoint(x, y);
  if (!element || !tree.contains(element)) return null;
  const lowerHalf = (el: Element) => {
    const box = el.getBoundingClientRect();
    return y >= box.top + box.height / 2;
  };
  if (item.kind === 'category') {
    const top = element.closest<HTMLElement>('[data-top-index]');
    if (!top) return element === tree ? belowTheTree(tree, y) : null;
    const index = Number(top.dataset.topIndex);
    const row = top.querySelector('.category-row, .channel-row') ?? top;
    return { scope: 'top-level', index: lowerHalf(row) ? index + 1 : index };
  }
  const row = element.closest<HTMLElement>('[data-row-kind]');
  if (row?.dataset.rowKind === 'category') {
    // The top edge of a category row is the top-level slot before it; the rest appends to the category.
    const box = row.getBoundingClientRect();
    const top = row.closest<HTMLElement>('[data-top-index]');
    if (top && y < box.top + box.height * 0.3) return { scope: 'top-level', index: Number(top.dataset.topIndex) };
    return { scope: 'category', categoryId: row.dataset.categoryId!, index: Number(row.dataset.channelCount) };
  }
  if (row?.dataset.rowKind === 'channel') {
    const index = Number(row.dataset.index);
    const slot = lowerHalf(row) ? index + 1 : index;
    const categoryId = row.dataset.categoryId;
    return categoryId ? { scope: 'category', categoryId, index: slot } : { scope: 'top-level', index: slot };
  }
  const body = element.closest<HTMLElement>('[data-category-body]');
  if (body) return { scope: 'category', categoryId: body.dataset.categoryBody!, index: Number(body.dataset.channelCount) };
  return element === tree ? belowTheTree(tree, y) : null;
}

/** The drag, keyboard and menu behaviour of one server's channel column. */
export function useChannelArrange(serverId: string, can: (permission: Permission) => boolean) {
  const { t, locale } = useI18n();
  const treeRef = useRef<HTMLUListElement>(null);
  const [drag, setDrag] = useState<DragView | null>(null);
  const [menu, setMenu] = useState<ChannelMenu | null>(null);
  const reordering = useChannelReorderStore((state) => state.reordering);
  const mayOrder = can('ManageChannelOrder');

  const describe = (item: LayoutItem): Pick<DragView, 'label' | 'glyph' | 'previewKey'> => {
    const state = useServerStore.getState();
    if (item.kind === 'category') {
      const category = state.categories[serverId]?.find((entry) => entry.id === item.id);
      return { label: category?.name ?? '', glyph: '≡', previewKey: 'channelSidebar.preview.moveCategory' };
    }
    const channel = state.channels[serverId]?.find((entry) => entry.id === item.id);
    const voice = channel?.type === 'voice';
    return {
      label: channel?.name ?? '',
      glyph: voice ? '◉' : '#',
      previewKey: voice ? 'channelSidebar.preview.moveVoiceChannel' : 'channelSidebar.preview.moveTextChannel',
    };
  };

  const move = (item: LayoutItem, target: DropTarget) => {
    if (useChannelReorderStore.getState().reordering) return;
    const state = useServerStore.getState();
    const layout = moveInLayout(state.categories[serverId] ?? [], state.channels[serverId] ?? [], item, target, locale);
    if (layout) void applyLayout(serverId, layout);
  };

  useEffect(() => {
    if (!drag) return;
    document.body.classList.add('is-channel-dragging');
    return () => document.body.classList.remove('is-channel-dragging');
  }, [drag !== null]);

  const pointer = usePointerDrag<LayoutItem>({
    onMove: (item, at) => {
      const tree = treeRef.current;
      setDrag({ item, ...describe(item), target: tree ? targetAt(tree, at.x, at.y, item) : null, at });
    },
    onDrop: (item, at) => {
      const tree = treeRef.current;
      const target = tree ? targetAt(tree, at.x, at.y, item) : null;
      if (target) move(item, target);
    },
    onEnd: () => setDrag(null),
  });

  /** Handlers for a channel or category row. */
  const rowHandlers = (item: LayoutItem) => ({
    'aria-keyshortcuts': mayOrder ? 'Alt+ArrowUp Alt+ArrowDown' : undefined,
    onPointerDown: (e: ReactPointerEvent) => {
      if (!mayOrder || e.button !== 0 || reordering) return;
      pointer.press(item, e);
    },
    onKeyDown: (e: KeyboardEvent) => {
      if (!mayOrder || !e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
      e.preventDefault();
      const direction = e.key === 'ArrowUp' ? 'up' : 'down';
      void applyLayoutInTurn(serverId, () => {
        const state = useServerStore.getState();
        const categories = state.categories[serverId] ?? [];
        const channels = state.channels[serverId] ?? [];
        const target = keyboardTarget(categories, channels, item, direction, locale);
        return target ? moveInLayout(categories, channels, item, target, locale) : null;
      });
    },
    onClickCapture: (e: MouseEvent) => {
      // A click that ends a drag neither selects the channel nor folds the category.
      if (pointer.clickEndsDrag()) {
        e.stopPropagation();
        e.preventDefault();
      }
    },
    onContextMenu: (e: MouseEvent) => {
      // The thin edges of a row are the drop slots around it: there the insert menu opens (on the tree).
      const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
      if (can('CreateChannels') && (e.clientY - box.top < SLOT_EDGE || box.bottom - e.clientY < SLOT_EDGE)) return;
      const entries = entityEntries(item);
      if (entries.length === 0) return;
      e.preventDefault();
      e.stopPropagation();
      setMenu({ at: { x: e.clientX, y: e.clientY }, entries });
    },
  });

  const entityEntries = (item: LayoutItem): MenuEntry[] => {
    const edit = can('EditChannels');
    const remove = can('DeleteChannels');
    const create = can('CreateChannels');
    if (item.kind === 'channel' ? !edit && !remove : !edit && !remove && !create) return [];
    const entries: MenuEntry[] = [];
    if (item.kind === 'category' && create) {
      entries.push({
        key: 'create',
        label: t('channelSidebar.serverMenu.createChannel'),
        onSelect: () => {
          const count = (useServerStore.getState().channels[serverId] ?? []).filter((entry) => entry.categoryId === item.id).length;
          openAdminDialog({
            kind: 'createEntity',
            serverId,
            entity: 'channel',
            categoryId: item.id,
            target: { scope: 'category', categoryId: item.id, index: count },
          });
        },
      });
    }
    entries.push(
      {
        key: 'settings',
        label: t('common.settings'),
        disabled: !edit,
        onSelect: () => openAdminDialog({ kind: 'editEntity', serverId, item }),
      },
      {
        key: 'permissions',
        label: t('common.permissions'),
        disabled: !edit,
        onSelect: () => openAdminDialog({ kind: 'entityPermissions', serverId, item }),
      },
    );
    if (remove)
      entries.push({
        key: 'delete',
        label: t('common.delete'),
        danger: true,
        onSelect: () => openAdminDialog({ kind: 'deleteEntity', serverId, item }),
      });
    return entries;
  };

  /** The insert menu on an empty part of the tree: create a channel at the slot under the pointer, else at the end. */
  const onTreeContextMenu = (e: MouseEvent) => {
    if (!can('CreateChannels')) return;
    e.preventDefault();
    const tree = treeRef.current;
    const state = useServerStore.getState();
    const end = buildChannelTree(state.categories[serverId] ?? [], state.channels[serverId] ?? []).length;
    const target = (tree && targetAt(tree, e.clientX, e.clientY, { kind: 'channel', id: '' })) ?? {
      scope: 'top-level' as const,
      index: end,
    };
    const categoryId = target.scope === 'category' ? target.categoryId : null;
    setMenu({
      at: { x: e.clientX, y: e.clientY },
      entries: [
        {
          key: 'create',
          label: t('channelSidebar.serverMenu.createChannel'),
          onSelect: () => openAdminDialog({ kind: 'createEntity', serverId, entity: 'channel', categoryId, target }),
        },
      ],
    });
  };

  const preview = drag
    ? createPortal(
        <div className="channel-drag-preview" style={{ left: drag.at.x + 12, top: drag.at.y + 12 }} aria-hidden="true">
          <span className="channel-glyph">{drag.glyph}</span>
          <strong>{drag.label}</strong>
          <span className="muted">{t(drag.previewKey)}</span>
        </div>,
        document.body,
      )
    : null;

  return { treeRef, drag, menu, closeMenu: () => setMenu(null), rowHandlers, onTreeContextMenu, preview };
}

/**
 * The mark of a row while dragging: "is-drop-before" when the target slot lies before it, "is-drop-after"
 * for the slot after the last row of its list.
 */
export function dropMark(target: DropTarget | null | undefined, categoryId: string | null, index: number, length: number): string {
  if (!target) return '';
  const sameList = target.scope === 'category' ? target.categoryId === categoryId : categoryId === null;
  if (!sameList) return '';
  if (target.index === index) return 'is-drop-before';
  return index === length - 1 && target.index === length ? 'is-drop-after' : '';
}
