import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { AxiosError, type AxiosResponse } from 'axios';
import { useAuthStore } from '../../core/session';
import type { LegalDocument } from '../../core/api';

const api = vi.hoisted(() => ({
  login: vi.fn(),
  register: vi.fn(),
  getCatalog: vi.fn(),
}));

vi.mock('../../core/api/modules/auth', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api/modules/auth')>();
  return { ...actual, authApi: { ...actual.authApi, login: api.login, register: api.register } };
});

vi.mock('../../core/api/modules/legal', () => ({ legalApi: { getCatalog: api.getCatalog } }));

const { LoginScreen } = await import('./LoginScreen');

function serviceError(status: number, code?: string): AxiosError {
  const response = { status, data: code ? { code } : {}, statusText: '', headers: {}, config: {} } as AxiosResponse;
  return new AxiosError('failed', 'ERR_BAD_REQUEST', undefined, {}, response);
}

function legalDoc(slug: string, version: string, required = true): LegalDocument {
  return {
    slug,
    version,
    title: `${slug} title`,
    summary: `${slug} summary`,
    eyebrow: 'Legal',
    updatedAt: '2026-03-01',
    requiredForRegistration: required,
    sections: [{ title: `${slug} section`, paragraphs: ['First paragraph.'], bullets: ['One point'] }],
  };
}

const session = {
  accessToken: 'a.b.c',
  refreshToken: 'refresh',
  user: { id: 'u1', username: 'alex', displayName: 'Alex', email: 'a@example.com', avatarUrl: null, status: 'online' },
};

const input = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
const submitButton = () => document.querySelector<HTMLButtonElement>('button.login-submit')!;
const type = (name: string, value: string) => fireEvent.change(input(name), { target: { value } });
const switchMode = () => fireEvent.click(document.querySelector('.login-switch button')!);

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  api.login.mockReset();
  api.register.mockReset();
  api.getCatalog.mockReset();
});

afterEach(cleanup);

async function openRegister(documents: LegalDocument[]) {
  api.getCatalog.mockResolvedValue({ documents });
  render(<LoginScreen />);
  switchMode();
  await screen.findByText('Create your Vesmaro account');
  if (documents.some((d) => d.requiredForRegistration))
    await screen.findByText(`${documents.find((d) => d.requiredForRegistration)!.slug} title`);
  type('username', 'Alex.New');
  type('email', 'alex@example.com');
  type('password', 'long enough');
}

describe('sign-in', () => {
  it('stores the session on success', async () => {
    api.login.mockResolvedValue(session);
    render(<LoginScreen />);
    type('identifier', 'demo');
    type('password', 'vesmaro-demo');
    fireEvent.click(submitButton());
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
    expect(api.login).toHaveBeenCalledWith('demo', 'vesmaro-demo');
    expect(localStorage.getItem('refreshToken')).toBe('refresh');
  });

  it.each([
    ['a known code', serviceError(401, 'auth.invalid_credentials'), 'The username or password is incorrect.'],
    ['an unknown code', serviceError(500, 'no.such_code'), 'Something went wrong.'],
    ['no body', new Error('boom'), 'Something went wrong.'],
  ])('shows the mapped message for %s', async (_name, failure, message) => {
    let fail: (err: unknown) => void = () => undefined;
    api.login.mockReturnValue(new Promise((_, reject) => (fail = reject)));
    render(<LoginScreen />);
    type('identifier', 'demo');
    type('password', 'wrong-password');
    fireEvent.click(submitButton());
    await waitFor(() => expect(submitButton().textContent).toBe('Continuing...'));
    expect(submitButton().disabled).toBe(true);
    await act(async () => fail(failure));
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(submitButton().textContent).toBe('Sign in');
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });

  it('says why a user name of spaces only is refused, which the browser lets through', () => {
    render(<LoginScreen />);
    type('identifier', '   ');
    type('password', 'vesmaro-demo');
    fireEvent.click(submitButton());
    expect(screen.getByRole('alert').textContent).toBe('Username or email is required.');
    expect(document.activeElement).toBe(input('identifier'));
    expect(api.login).not.toHaveBeenCalled();
  });

  it('treats an answer without a session as a failure and stores nothing', async () => {
    api.login.mockResolvedValue({ user: session.user });
    render(<LoginScreen />);
    type('identifier', 'demo');
    type('password', 'vesmaro-demo');
    fireEvent.click(submitButton());
    expect((await screen.findByRole('alert')).textContent).toBe('Something went wrong.');
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect([localStorage.getItem('accessToken'), localStorage.getItem('refreshToken'), localStorage.getItem('user')]).toEqual([
      null,
      null,
      null,
    ]);
  });

  it('sends nothing while a field breaks its rule', () => {
    render(<LoginScreen />);
    type('identifier', 'demo');
    type('password', 'short');
    fireEvent.click(submitButton());
    expect(api.login).not.toHaveBeenCalled();
  });
});

describe('registration', () => {
  it('lower-cases the user name as it is typed', async () => {
    await openRegister([legalDoc('terms', 'v1')]);
    expect(input('username').value).toBe('alex.new');
  });

  it('refuses an untouched agreement, then registers with the ticked versions', async () => {
    api.register.mockResolvedValue(session);
    await openRegister([legalDoc('terms', 'v1'), legalDoc('privacy', 'v4'), legalDoc('news', 'v1', false)]);
    expect(screen.queryByText('news title')).toBeNull();
    fireEvent.click(screen.getByLabelText('terms title'));
    fireEvent.click(submitButton());
    expect(screen.getByRole('alert').textContent).toBe('You must accept every current agreement to complete registration.');
    expect(api.register).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText('privacy title'));
    type('displayName', '  Alex  ');
    fireEvent.click(submitButton());
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
    expect(api.register).toHaveBeenCalledWith({
      username: 'alex.new',
      displayName: 'Alex',
      email: 'alex@example.com',
      password: 'long enough',
      acceptedLegalDocuments: [
        { slug: 'terms', version: 'v1' },
        { slug: 'privacy', version: 'v4' },
      ],
    });
  });

  it('asks to wait while no agreement is known', async () => {
    await openRegister([]);
    fireEvent.click(submitButton());
    expect(screen.getByRole('alert').textContent).toBe('Please try again while the agreements are loading.');
    expect(api.register).not.toHaveBeenCalled();
  });

  it('reports a failed catalogue and retries it on the next switch to register', async () => {
    api.getCatalog.mockRejectedValueOnce(serviceError(503));
    render(<LoginScreen />);
    switchMode();
    expect(await screen.findByText('Agreements could not be loaded.')).toBeTruthy();
    switchMode();
    expect(screen.queryByText('Agreements could not be loaded.')).toBeNull();
    api.getCatalog.mockResolvedValueOnce({ documents: [legalDoc('terms', 'v1')] });
    switchMode();
    expect(await screen.findByText('terms title')).toBeTruthy();
    expect(api.getCatalog).toHaveBeenCalledTimes(2);
    switchMode();
    switchMode();
    expect(api.getCatalog).toHaveBeenCalledTimes(2);
  });

  it('opens the reader with the sections and closes it from the button and the backdrop', async () => {
    await openRegister([legalDoc('terms', 'v1')]);
    fireEvent.click(screen.getByRole('button', { name: 'Open text' }));
    const dialog = screen.getByRole('dialog', { name: 'terms title' });
    expect(dialog.textContent).toContain('terms section');
    expect(dialog.textContent).toContain('First paragraph.');
    expect(dialog.querySelector('li')?.textContent).toBe('One point');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open text' }));
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('switching back fills the identifier from the e-mail and clears the ticks', async () => {
    await openRegister([legalDoc('terms', 'v1')]);
    fireEvent.click(screen.getByLabelText('terms title'));
    switchMode();
    expect(input('identifier').value).toBe('alex@example.com');
    switchMode();
    expect(screen.getByLabelText<HTMLInputElement>('terms title').checked).toBe(false);
  });
});
