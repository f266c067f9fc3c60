import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Member, Role } from '../../core/servers/records';
import { useExternalLinkStore } from '../../desktop/externalLinks';
import { LinkPreviewCard } from './LinkPreviewCard';
import { serviceOrigin } from '../../core/config';
import type { MentionDirectory } from './mentionTokens';
import { RichContent } from './RichContent';

// Content from other people is text: no markup from it reaches the page, and only http(s) links are offered.

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const directory: MentionDirectory = {
  members: [{ userId: id(1), nickname: 'Selo', displayName: 'Selin', roleIds: [id(2)] } as unknown as Member],
  roles: [{ id: id(2), name: 'Crew', colorHex: '#2ECC71', position: 1, isSystemDefault: false } as unknown as Role],
  userFallback: 'mention',
  roleFallback: 'role',
};

afterEach(() => {
  cleanup();
  useExternalLinkStore.getState().clearPendingLink();
});

describe('RichContent', () => {
  it('shows markup as text and runs nothing', () => {
    const { container } = render(<RichContent content={'<img src=x onerror=alert(1)> <b>bold</b>'} mentions={directory} />);
    expect(container.querySelector('img, b')).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror=alert(1)> <b>bold</b>');
  });

  it('shows mentions by name in the member and role colours, and unknown ones by the fallback', () => {
    const { container } = render(
      <RichContent content={`hi <@${id(1)}>, <@&${id(2)}>, <@${id(7)}> and <@&${id(8)}>`} mentions={directory} />,
    );
    expect(container.textContent).toBe('hi @Selo, @Crew, @mention and @role');
    const pills = [...container.querySelectorAll<HTMLElement>('.mention-pill')];
    expect(pills.map((pill) => pill.style.color)).toEqual(['rgb(46, 204, 113)', 'rgb(46, 204, 113)', '', '']);
  });

  it('leaves tokens as written without a directory', () => {
    const { container } = render(<RichContent content={`hi <@${id(1)}>`} />);
    expect(container.textContent).toBe(`hi <@${id(1)}>`);
  });

  it('opens http links only through the confirmation; other schemes stay text', () => {
    render(<RichContent content={'see (https://example.test/a). javascript:alert(1) data:text/html,x'} mentions={directory} />);
    const links = screen.getAllByRole('link');
    expect(links.map((link) => link.textContent)).toEqual(['https://example.test/a']);
    const click = fireEvent.click(links[0]);
    expect(click).toBe(false);
    expect(useExternalLinkStore.getState().pendingLink).toEqual({
      title: 'https://example.test/a',
      url: 'https://example.test/a',
      host: 'example.test',
    });
  });
});

describe('LinkPreviewCard', () => {
  it('falls back from the site name to the host to the fixed text, and shows no image from other schemes', () => {
    const preview = {
      url: 'https://www.example.test/x',
      siteName: null,
      title: null,
      description: '<i>desc</i>',
      imageUrl: 'javascript:alert(1)',
    };
    const { container, rerender } = render(<LinkPreviewCard preview={preview} />);
    expect(container.querySelector('.link-preview-site')!.textContent).toBe('example.test');
    expect(container.querySelector('.link-preview-title')!.textContent).toBe('example.test');
    expect(container.querySelector('.link-preview-description')!.textContent).toBe('<i>desc</i>');
    expect(container.querySelector('img')).toBeNull();

    // A picture of another site is never fetched by the viewer; one that comes through the service is shown.
    rerender(<LinkPreviewCard preview={{ ...preview, url: 'not a url', imageUrl: 'https://img.test/a.png' }} />);
    expect(container.querySelector('.link-preview-site')!.textContent).toBe('Harici bağlantı');
    expect(container.querySelector('img')).toBeNull();
    const proxied = `${serviceOrigin()}/api/link-previews/image?u=1`;
    rerender(<LinkPreviewCard preview={{ ...preview, url: 'not a url', imageUrl: proxied }} />);
    expect(container.querySelector('img')!.getAttribute('src')).toBe(proxied);
    fireEvent.click(container.querySelector('.link-preview-main')!);
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
  });

  it('shows the loading texts, a dismiss button, and nothing without preview or address', () => {
    const { container, rerender } = render(<LinkPreviewCard url="https://a.test" loading onDismiss={() => undefined} />);
    expect(container.querySelector('.link-preview-title')!.textContent).toBe('Bağlantı önizlemesi hazırlanıyor');
    expect(screen.getByRole('button', { name: 'Bağlantı önizlemesini gizle' })).toBeTruthy();
    rerender(<LinkPreviewCard />);
    expect(container.firstChild).toBeNull();
  });
});
