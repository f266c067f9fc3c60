import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { Avatar } from '../../widgets/Avatar';
import { EmojiGlyph } from '../actions/EmojiGlyph';
import { ServerIcon } from './ServerIcon';

afterEach(cleanup);

// Pictures whose addresses the service hands over: only http(s) ones reach a src.
const HOSTILE = ['javascript:alert(1)', ' javascript:alert(1)', 'data:image/svg+xml,<svg onload=alert(1)>', '/relative.png'];
const GOOD = 'https://cdn.service.test/pic.png';

const views = {
  'server icon': (url: string) => <ServerIcon server={{ name: 'Night Owls', iconUrl: url }} />,
  avatar: (url: string) => <Avatar id="u1" name="Ayla" imageUrl={url} />,
  'custom emoji': (url: string) => (
    <EmojiGlyph emoji={{ customEmoji: { id: 'e1', name: 'owl', imageUrl: url }, count: 1, reactedByMe: false } as never} />
  ),
};

describe('pictures from service addresses', () => {
  it.each(Object.entries(views))('a %s shows only an http(s) address', (_, view) => {
    for (const url of HOSTILE) {
      const { container, unmount } = render(view(url));
      expect(container.querySelector('img'), url).toBeNull();
      unmount();
    }
    const { container } = render(view(GOOD));
    expect(container.querySelector('img')?.getAttribute('src')).toBe(GOOD);
  });
});
