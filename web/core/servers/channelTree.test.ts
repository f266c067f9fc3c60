import { describe, expect, it } from 'vitest';
import { buildChannelTree, channelsInTreeOrder } from './channelTree';
import type { Category, Channel } from './records';

const category = (id: string, position: number): Category => ({ id, serverId: 's', name: id, position });
const channel = (id: string, position: number, categoryId: string | null = null, type: Channel['type'] = 'text'): Channel => ({
  id,
  serverId: 's',
  name: id,
  type,
  topic: null,
  categoryId,
  position,
  effectivePermissions: [],
});

const shape = (nodes: ReturnType<typeof buildChannelTree>) =>
  nodes.map((node) => (node.kind === 'channel' ? node.channel.id : [node.category.id, node.channels.map((c) => c.id)]));

describe('buildChannelTree', () => {
  it('orders categories and loose channels together by position, channels inside each category too', () => {
    const tree = buildChannelTree(
      [category('voice', 2), category('chat', 0)],
      [channel('lounge', 0, 'voice', 'voice'), channel('rules', 1), channel('random', 1, 'chat'), channel('general', 0, 'chat')],
      'en',
    );
    expect(shape(tree)).toEqual([['chat', ['general', 'random']], 'rules', ['voice', ['lounge']]]);
  });

  it('breaks ties by id with the numeric, case-insensitive collator', () => {
    const tree = buildChannelTree([], [channel('item10', 0), channel('Item9', 0), channel('item1', 0)], 'en');
    expect(shape(tree)).toEqual(['item1', 'Item9', 'item10']);
  });

  it('lists a channel of an unknown category at the top level and keeps empty categories', () => {
    const tree = buildChannelTree([category('empty', 0)], [channel('orphan', 1, 'gone')], 'tr');
    expect(shape(tree)).toEqual([['empty', []], 'orphan']);
  });

  it('flattens to the order shown, top to bottom', () => {
    const flat = channelsInTreeOrder(
      [category('b', 1), category('a', 0)],
      [channel('x', 0, 'b'), channel('top', 2), channel('y', 0, 'a')],
      'en',
    );
    expect(flat.map((c) => c.id)).toEqual(['y', 'x', 'top']);
  });
});
