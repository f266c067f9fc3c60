import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { mapNotification, type NotificationRecord } from '../../core/notifications/model';
import { useNotificationStore } from '../../core/notifications/notificationStore';
import { tokenExpiringIn } from '../../core/testing/httpServer';
import { storeTokens, useServiceHarness } from '../../core/testing/harness';
import { useAuthStore } from '../../core/session';
import { NotificationLauncher } from './NotificationLauncher';

// The launcher and the center against a recording loopback service: read marks are local first and sent once.

const harness = useServiceHarness();

const note = (id: string, extra: Partial<NotificationRecord> = {}): NotificationRecord => ({
  ...mapNotification({ id, type: 'user_tagged', isRead: false, createdAt: new Date().toISOString() }),
  ...extra,
});

const readMarks = () => harness.server.requestsTo('/notifications/read').map((request) => request.body);
const launcher = () => screen.getByRole('button', { name: /^Bildirimleri aç/ });
const openCenter = async () => {
  fireEvent.click(launcher());
  return screen.findByRole('dialog', { name: 'Notifications' }, { timeout: 10_000 });
};

beforeEach(() => {
  localStorage.setItem('vesmaro-settings', JSON.stringify({ state: { localePreference: 'en' }, version: 0 }));
  storeTokens(tokenExpiringIn(3600), 'refresh-1');
  useAuthStore.getState().initFromStorage();
  useNotificationStore.getState().reset();
  harness.server.setHandler(() => ({ status: 204 }));
});

afterEach(cleanup);

describe('notification center', { timeout: 20_000 }, () => {
  it('counts unread ones on the launcher and lists every entry with its headline', async () => {
    useNotificationStore
      .getState()
      .setNotifications([
        note('n1', { actorDisplayName: 'Ayla', body: 'hey <@me>', serverName: 'Deep Sea', channelName: 'general' }),
        note('n2', { type: 'reaction', actorDisplayName: 'Deniz', isRead: true }),
      ]);
    render(<NotificationLauncher />);
    expect(launcher().getAttribute('aria-expanded')).toBe('false');
    // The name holds the count the button shows.
    expect(launcher().getAttribute('aria-label')).toBe('Bildirimleri aç — Notifications, 1');
    expect(launcher().querySelector('.count-badge')?.textContent).toBe('1');

    const dialog = await openCenter();
    expect(launcher().getAttribute('aria-expanded')).toBe('true');
    expect(dialog.textContent).toContain('Ayla mentioned you');
    expect(dialog.textContent).toContain('Deep Sea • #general');
    expect(dialog.textContent).toContain('Deniz reacted to your message');
    expect(dialog.textContent).toContain('New mentions and activity gather here.');
    expect(screen.getAllByText('Just now')).toHaveLength(2);
  });

  it('opening an unread entry reads it at once and tells the service; a read one sends nothing', async () => {
    useNotificationStore.getState().setNotifications([note('n1'), note('n2', { isRead: true, title: 'Already seen' })]);
    render(<NotificationLauncher />);

    fireEvent.click(await openCenter().then(() => screen.getByText('Already seen')));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(useNotificationStore.getState().unreadCount).toBe(1);

    fireEvent.click(await openCenter().then(() => screen.getByText('Someone mentioned you')));
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    await waitFor(() => expect(readMarks()).toEqual([{ notificationIds: ['n1'] }]));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('marks everything read at once; the button is off when nothing is unread, and an empty list says so', async () => {
    useNotificationStore.getState().setNotifications([note('n1'), note('n2')]);
    render(<NotificationLauncher />);
    await openCenter();
    const markAll = screen.getByRole('button', { name: 'Mark as read' });
    fireEvent.click(markAll);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(markAll).toHaveProperty('disabled', true);
    expect(screen.getByText('There are no new notifications right now.')).toBeTruthy();
    await waitFor(() => expect(readMarks()).toEqual([{ markAll: true }]));

    useNotificationStore.getState().setNotifications([]);
    await screen.findByText('No notifications');
    fireEvent.click(screen.getByRole('button', { name: 'Close notifications' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});
