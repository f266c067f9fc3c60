import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { ContactPanel } from './ContactPanel';
import { contactRecord } from './testing/contacts';

afterEach(cleanup);

describe('contact panel', () => {
  it('names each of its sections by its own headings, also with a second panel on the page', () => {
    const friends = [contactRecord('a', 'Ayla'), contactRecord('m', 'Mert')];
    const { container } = render(
      <>
        <div data-testid="first">
          <ContactPanel contact={friends[0]} friends={friends} onCreateGroup={() => {}} />
        </div>
        <div data-testid="second">
          <ContactPanel contact={friends[1]} friends={friends} onCreateGroup={() => {}} />
        </div>
      </>,
    );
    const ids = [...container.querySelectorAll('[id]')].map((element) => element.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const panel of container.querySelectorAll<HTMLElement>('[data-testid]')) {
      const labelled = [...panel.querySelectorAll('[aria-labelledby]')];
      expect(labelled.length).toBeGreaterThan(0);
      for (const element of labelled) {
        const label = document.getElementById(element.getAttribute('aria-labelledby')!);
        expect(label && panel.contains(label), element.className).toBe(true);
      }
    }
    // The selected person's card is named by that person, in each panel.
    const selected = (which: string) =>
      document.getElementById(container.querySelector(`[data-testid="${which}"] .social-selected`)!.getAttribute('aria-labelledby')!);
    expect(selected('first')?.textContent).toContain('Ayla');
    expect(selected('second')?.textContent).toContain('Mert');
  });
});
