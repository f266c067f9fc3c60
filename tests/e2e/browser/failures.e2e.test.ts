// Failed actions in Chromium against the local service: one signed-in person (demo, owner of Deep Circuit)
// makes each action fail once through the control interface, with a 500 or with a service error code, and
// must see the mapped text in an error toast, keep what was typed or chosen, and find nothing half-done.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { useAppHarness } from './appHarness';
import { openChannel, openSignedIn, type Person } from './people';

const harness = useAppHarness();
let demo: Person;
let page: Page;
const ids: Record<string, string> = {};
let serverId = '';
let generalId = '';

const control = <T>(method: string, path: string, body?: unknown) => harness.service.control<T>(method, path, body);

interface Fault {
  method: string;
  path: string;
  prefix?: boolean;
  status?: number;
  code?: string;
}

/** The next matching request answers with the fault (once). */
const fail = ({ method, path, prefix, status = 500, code }: Fault) =>
  control('POST', 'faults', { method, path: `/api${path}`, prefix, status, ...(code ? { body: { code, message: 'Injected.' } } : {}) });

const toast = (text: string) => page.locator('.toast', { hasText: text });
const row = (messageId: string) => page.locator(`.message-row[data-message-id="${messageId}"]`);

/** Waits for the error toast with the text. */
async function seeError(text: string): Promise<void> {
  await toast(text).first().waitFor();
  expect(await toast(text).first().getAttribute('class')).toContain('error');
}

async function action(messageId: string, name: string): Promise<void> {
  await row(messageId).hover();
  await row(messageId).getByRole('button', { name, exact: true }).and(page.locator('.message-action')).click();
}

async function post(content: string, author = 'demo'): Promise<string> {
  const message = await control<{ id: string }>('POST', 'messages', { channelId: generalId, authorId: ids[author], content });
  await row(message.id).waitFor();
  return message.id;
}

beforeAll(async () => {
  const world = await control<{
    users: { id: string; username: string }[];
    servers: { id: string; name: string; channels: { id: string; name: string }[] }[];
  }>('GET', 'world');
  for (const user of world.users) ids[user.username] = user.id;
  const deep = world.servers.find((server) => server.name === 'Deep Circuit')!;
  serverId = deep.id;
  generalId = deep.channels.find((channel) => channel.name === 'general')!.id;
  const { site, service, chromium } = harness;
  demo = await openSignedIn(chromium.browser, site.origin, service.origin, 'demo');
  page = demo.page;
  page.on('dialog', (dialog) => void dialog.accept());
  await openChannel(page, 'Deep Circuit', 'general');
}, 120_000);

afterAll(async () => {
  await demo?.close();
});

afterEach(async () => {
  await control('DELETE', 'faults');
  await page.keyboard.press('Escape');
  while ((await page.locator('[role="dialog"]').count()) > 0) await page.keyboard.press('Escape');
  // A toast goes when clicked; the next case should not find the last one's message nor be covered by it.
  await page.evaluate(() => document.querySelectorAll<HTMLElement>('.toast').forEach((toast) => toast.click()));
});

describe('messages in a channel', () => {
  it('keeps the draft of a message that could not be sent', async () => {
    await fail({ method: 'POST', path: `/channels/${generalId}/messages` });
    const input = page.locator('.channel-view .composer-input');
    await input.fill('A draft worth keeping');
    await input.press('Enter');
    await seeError('The message could not be sent');
    expect(await input.inputValue()).toBe('A draft worth keeping');
    expect(await page.locator('.message-row', { hasText: 'A draft worth keeping' }).count()).toBe(0);
    await input.fill('');
  });

  it('shows the service text of a refused edit and keeps editing', async () => {
    const messageId = await post('Edit me if you can');
    await fail({
      method: 'PATCH',
      path: `/channels/${generalId}/messages/${messageId}`,
      status: 403,
      code: 'messages.operation_forbidden',
    });
    await action(messageId, 'Edit message');
    const editor = row(messageId).locator('.message-editor-input');
    await editor.fill('Edited text');
    await editor.press('Enter');
    await seeError('You do not have permission for this action.');
    expect(await editor.inputValue()).toBe('Edited text');
    await editor.press('Escape');
    expect(await row(messageId).locator('.message-editor-input').count()).toBe(0);
  });

  it.each([
    ['delete', 'DELETE', '', 'Delete message', 'The message could not be deleted.'],
    ['pin', 'PUT', '/pin', 'Pin message', 'The pin state could not be updated.'],
  ])('reports a failed %s and leaves the message as it was', async (name, method, suffix, button, text) => {
    const content = `Leave me alone (${name})`;
    const messageId = await post(content);
    await fail({ method, path: `/channels/${generalId}/messages/${messageId}${suffix}` });
    await action(messageId, button);
    const confirm = page.getByRole('dialog').getByRole('button', { name: 'Delete' });
    if (name === 'delete') await confirm.click();
    await seeError(text);
    if (name === 'delete') {
      // The confirmation stays for another try.
      await expect.poll(() => confirm.isEnabled()).toBe(true);
      await page.keyboard.press('Escape');
    }
    expect(await row(messageId).locator('.message-content').textContent()).toBe(content);
    await row(messageId).hover();
    // Still there to be tried again: not deleted, not shown as pinned.
    await row(messageId).getByRole('button', { name: button, exact: true }).waitFor();
  });

  it('takes back a reaction the service refused', async () => {
    const messageId = await post('React to me', 'ayla');
    await fail({ method: 'PUT', path: `/channels/${generalId}/messages/${messageId}/reactions/me` });
    await action(messageId, 'Add reaction');
    await page.getByRole('button', { name: 'React with 🎉' }).click();
    await seeError('The reaction could not be applied.');
    await expect.poll(() => row(messageId).locator('.reaction-pill').count()).toBe(0);
  });

  it('keeps the report dialog and its reason when the report fails', async () => {
    const messageId = await post('Report me', 'ayla');
    await fail({
      method: 'POST',
      path: `/channels/${generalId}/messages/${messageId}/report`,
      status: 400,
      code: 'messages.report_reason_too_long',
    });
    await action(messageId, 'Report message');
    const dialog = page.locator('.report-dialog');
    await dialog.getByLabel('Reason (optional)').fill('Spam');
    await dialog.getByRole('button', { name: 'Send report' }).click();
    await seeError('The report reason must be 500 characters or fewer.');
    expect(await dialog.getByLabel('Reason (optional)').inputValue()).toBe('Spam');
    expect(await dialog.getByRole('button', { name: 'Send report' }).isEnabled()).toBe(true);
  });
});

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
const settingsDialog = () => page.locator('.server-settings-dialog');
const channelRow = (name: string): Locator =>
  page.locator('.channel-row', { has: page.locator('.channel-name', { hasText: new RegExp(`^${name}$`) }) });
const treeRows = () =>
  page.evaluate(() =>
    [...document.querySelectorAll('.category-name, .channel-row .channel-name')].map((el) =>
      el.classList.contains('category-name') ? `[${el.textContent}]` : el.textContent,
    ),
  );

async function openSettings(tab: string): Promise<Locator> {
  await page.locator('.dock-server[aria-label="Deep Circuit"]').click({ button: 'right' });
  await page.getByRole('menu', { name: 'Deep Circuit' }).getByRole('menuitem', { name: 'Server settings' }).click();
  await settingsDialog().waitFor();
  await settingsDialog().getByRole('tab', { name: tab }).click();
  return settingsDialog();
}

describe('server administration', () => {
  it('keeps the create dialog with its name and shows the error under the form', async () => {
    await fail({ method: 'POST', path: '/servers' });
    await page.getByRole('button', { name: 'Add server' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create a server' });
    await dialog.getByLabel('Server name').fill('Never made');
    await dialog.getByRole('button', { name: 'Create server' }).click();
    await dialog.getByRole('alert').getByText('Something went wrong while creating the server.').waitFor();
    expect(await dialog.getByLabel('Server name').inputValue()).toBe('Never made');
    expect(await dialog.getByRole('button', { name: 'Create server' }).isEnabled()).toBe(true);
  });

  it('shows the service text of a refused join and keeps the code', async () => {
    await fail({ method: 'POST', path: '/invites/', prefix: true, status: 410, code: 'invites.expired' });
    await page.getByRole('button', { name: 'Add server' }).click();
    const dialog = page.locator('.create-join-dialog');
    await dialog.getByRole('tab', { name: 'Join' }).click();
    await dialog.getByLabel('Invite code').fill('stale-code');
    await dialog.getByRole('button', { name: 'Join server' }).click();
    await dialog.getByText('This invite has expired.').waitFor();
    expect(await dialog.getByLabel('Invite code').inputValue()).toBe('stale-code');
  });

  it('keeps the typed server name when saving fails', async () => {
    await fail({ method: 'PATCH', path: `/servers/${serverId}` });
    const dialog = await openSettings('General');
    await dialog.getByLabel('Server name').fill('Deep Circuit II');
    await dialog.getByRole('button', { name: 'Save changes' }).click();
    await seeError('The server settings could not be updated.');
    expect(await dialog.getByLabel('Server name').inputValue()).toBe('Deep Circuit II');
    await dialog.getByRole('button', { name: 'Save changes' }).waitFor();
    expect(await dialog.getByRole('button', { name: 'Save changes' }).isEnabled()).toBe(true);
  });

  it('keeps the emoji name and file when the upload is refused', async () => {
    await fail({
      method: 'POST',
      path: `/servers/${serverId}/emojis/upload-session`,
      status: 503,
      code: 'messages.attachment_storage_unavailable',
    });
    const dialog = await openSettings('Emojis');
    await dialog.getByLabel('Emoji name').fill('rocket');
    await dialog.locator('input[data-picker="emoji"]').setInputFiles({ name: 'rocket.png', mimeType: 'image/png', buffer: PNG });
    await dialog.getByRole('button', { name: 'Create emoji' }).click();
    await seeError('The attachment storage service is unavailable.');
    expect(await dialog.getByLabel('Emoji name').inputValue()).toBe('rocket');
    await dialog.getByText('rocket.png').waitFor();
    expect(await dialog.getByRole('button', { name: 'Create emoji' }).isEnabled()).toBe(true);
  });

  it('reports failed invite creation and revocation and keeps the list', async () => {
    const dialog = await openSettings('Invites');
    await fail({ method: 'POST', path: `/servers/${serverId}/invites` });
    await dialog.getByRole('button', { name: 'Create 24-hour invite' }).click();
    await seeError('The invite could not be created.');
    expect(await dialog.getByRole('button', { name: 'Create 24-hour invite' }).isEnabled()).toBe(true);
    await dialog.getByRole('button', { name: 'Create 24-hour invite' }).click();
    await toast('24-hour invite link created').waitFor();
    const entry = dialog.locator('.invite-entry').first();
    const code = (await entry.getAttribute('data-invite-code'))!;
    await fail({ method: 'DELETE', path: `/servers/${serverId}/invites/`, prefix: true });
    await dialog.locator(`.invite-entry[data-invite-code="${code}"]`).getByRole('button', { name: 'Delete' }).click();
    await seeError('The invite could not be deleted.');
    await dialog.locator(`.invite-entry[data-invite-code="${code}"]`).waitFor();
  });

  it('offers another try when the invite dialog cannot prepare its invite', async () => {
    await fail({ method: 'POST', path: `/servers/${serverId}/invites`, status: 403, code: 'messages.operation_forbidden' });
    await page.locator('.server-menu-trigger').click();
    await page.getByRole('menuitem', { name: 'Create invite' }).click();
    const dialog = page.locator('.invite-dialog');
    await dialog.getByRole('alert').getByText('You do not have permission for this action.').waitFor();
    expect(await dialog.locator('.invite-code').textContent()).toBe('—');
    expect(await dialog.getByText('Preparing link...').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Retry' }).click();
    await expect.poll(() => dialog.locator('.invite-code').getAttribute('data-invite-code')).not.toBe('');
    expect(await dialog.getByRole('alert').count()).toBe(0);
    expect(await dialog.getByRole('button', { name: 'Retry' }).count()).toBe(0);
  });

  it('keeps the channel dialogs open with their values when create, edit and delete fail', async () => {
    await fail({ method: 'POST', path: `/servers/${serverId}/channels` });
    await page.locator('.server-menu-trigger').click();
    await page.getByRole('menuitem', { name: 'Create channel' }).click();
    const create = page.getByRole('dialog', { name: 'Create channel' });
    await create.getByLabel('Name').fill('never-there');
    await create.getByRole('button', { name: 'Create' }).click();
    await seeError('The channel could not be created.');
    expect(await create.getByLabel('Name').inputValue()).toBe('never-there');
    expect(await create.getByRole('button', { name: 'Create' }).isEnabled()).toBe(true);
    await page.keyboard.press('Escape');

    await fail({ method: 'PATCH', path: `/servers/${serverId}/channels/`, prefix: true });
    await channelRow('off-topic').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    const edit = page.getByRole('dialog', { name: 'Settings' });
    await edit.getByLabel('Name').fill('renamed');
    await edit.getByRole('button', { name: 'Save' }).click();
    await seeError('The channel could not be updated.');
    expect(await edit.getByLabel('Name').inputValue()).toBe('renamed');
    await page.keyboard.press('Escape');

    await fail({ method: 'DELETE', path: `/servers/${serverId}/channels/`, prefix: true });
    await channelRow('off-topic').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete' }).click();
    const remove = page.getByRole('dialog', { name: 'Delete confirmation' });
    await remove.getByRole('button', { name: 'Delete' }).click();
    await seeError('The channel could not be deleted.');
    await remove.waitFor();
    await page.keyboard.press('Escape');
    await channelRow('off-topic').waitFor();
  });

  it('puts a channel back where it was when the new order is refused', async () => {
    const before = await treeRows();
    await fail({ method: 'PUT', path: `/servers/${serverId}/channels/layout` });
    await channelRow('off-topic').focus();
    await page.keyboard.press('Alt+ArrowUp');
    await seeError('The channel order could not be saved.');
    await expect.poll(treeRows).toEqual(before);
  });

  it('keeps the roles as they were when create, save, reorder and delete fail', async () => {
    const dialog = await openSettings('Roles');
    const names = () => dialog.locator('.role-item .role-name').allTextContents();
    const before = await names();
    await fail({ method: 'POST', path: `/servers/${serverId}/roles` });
    await dialog.getByRole('button', { name: 'Create role' }).click();
    await seeError('The role could not be created.');
    expect(await names()).toEqual(before);

    await dialog.locator('.role-item', { hasText: 'Crew' }).click();
    await fail({ method: 'PATCH', path: `/servers/${serverId}/roles/`, prefix: true });
    await dialog.getByLabel('Role name').fill('Deck hands');
    await dialog.getByRole('button', { name: 'Save role' }).click();
    await seeError('The role could not be updated.');
    expect(await dialog.getByLabel('Role name').inputValue()).toBe('Deck hands');
    expect(await dialog.getByRole('button', { name: 'Save role' }).isEnabled()).toBe(true);

    await fail({ method: 'PUT', path: `/servers/${serverId}/roles/order` });
    await dialog.locator('.role-item', { hasText: 'Crew' }).focus();
    await page.keyboard.press('Alt+ArrowUp');
    await seeError('The role order could not be updated.');
    await expect.poll(names).toEqual(before);

    await fail({ method: 'DELETE', path: `/servers/${serverId}/roles/`, prefix: true });
    await dialog.locator('.role-item', { hasText: 'Crew' }).click();
    await dialog.getByRole('button', { name: 'Delete role' }).click();
    await seeError('The role could not be deleted.');
    expect(await names()).toEqual(before);
  });

  it('keeps edited permission rules when saving them fails', async () => {
    await channelRow('general').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Permissions' }).click();
    const rules = page.getByRole('dialog', { name: 'Permissions' });
    await rules.getByLabel('Add rule for role').selectOption({ label: 'Crew' });
    await rules.getByRole('button', { name: 'Add' }).first().click();
    const deny = rules
      .locator('[data-rule-target="Crew"]')
      .getByRole('group', { name: 'Deny' })
      .getByRole('button', { name: 'Send messages' });
    await deny.click();
    await fail({ method: 'PUT', path: `/servers/${serverId}/channels/${generalId}/permissions` });
    await rules.getByRole('button', { name: 'Save permissions' }).click();
    await seeError('The permissions could not be updated.');
    expect(await deny.getAttribute('aria-pressed')).toBe('true');
    expect(await rules.getByRole('button', { name: 'Save permissions' }).isEnabled()).toBe(true);
  });
});

describe('members', () => {
  const memberRow = (username: string) => page.locator(`.member-row[data-user-id="${ids[username]}"]`);
  const menu = () => page.getByRole('menu', { name: 'Member actions' });

  it('takes back a role given in the menu when the service refuses it', async () => {
    await fail({
      method: 'PUT',
      path: `/servers/${serverId}/members/${ids.jonas}/roles`,
      status: 403,
      code: 'messages.operation_forbidden',
    });
    await memberRow('jonas').click({ button: 'right' });
    await menu().getByRole('menuitem', { name: 'Manage roles' }).click();
    const roles = page.getByRole('menu', { name: 'Manage roles' });
    await roles.getByRole('menuitemcheckbox', { name: /Crew/ }).click();
    await seeError('You do not have permission for this action.');
    await expect.poll(() => roles.getByRole('menuitemcheckbox', { name: /Crew/ }).getAttribute('aria-checked')).toBe('false');
  });

  it.each([
    ['Ban on server', 'PUT', 'ban', 'The ban could not be applied.'],
    ['Remove from server', 'DELETE', '', 'The member could not be removed from the server.'],
    ['Apply timeout', 'PUT', 'timeout', 'The timeout could not be applied.'],
  ])('keeps the %s dialog open with its reason when it fails', async (name, method, suffix, text) => {
    await fail({ method, path: `/servers/${serverId}/members/${ids.jonas}${suffix ? `/${suffix}` : ''}` });
    await memberRow('jonas').click({ button: 'right' });
    await menu().getByRole('menuitem', { name }).click();
    const dialog = page.getByRole('dialog', { name });
    const reason = dialog.getByRole('textbox').first();
    if (suffix) await reason.fill('cool down');
    await dialog.getByRole('button', { name }).click();
    await seeError(text);
    await dialog.waitFor();
    if (suffix) expect(await reason.inputValue()).toBe('cool down');
    expect(await dialog.getByRole('button', { name }).isEnabled()).toBe(true);
    await memberRow('jonas').waitFor();
  });
});

describe('people and conversations', () => {
  const goHome = async () => {
    await page.locator('.dock-home').click();
    await page.locator('.social-panel').waitFor();
  };
  const inboxRow = (title: string) =>
    page.locator('.social-inbox-row', { has: page.locator('.social-inbox-row-title', { hasText: new RegExp(`^${title}$`) }) });

  it('reports failed friend request answers and keeps the requests', async () => {
    await goHome();
    const incoming = page.locator('.social-request-list.is-incoming .social-request', { hasText: 'Kerem Yılmaz' });
    await fail({ method: 'POST', path: '/friends/requests/', prefix: true });
    await incoming.locator('.social-action.is-accept').click();
    await seeError('The friend request could not be accepted.');
    await incoming.locator('.social-action.is-accept', { hasText: 'Accept' }).waitFor();
    await fail({ method: 'POST', path: '/friends/requests/', prefix: true });
    await incoming.locator('.social-action.is-reject').click();
    await seeError('The friend request could not be rejected.');
    const outgoing = page.locator('.social-request-list.is-outgoing .social-request', { hasText: 'Nora Lind' });
    await fail({ method: 'DELETE', path: '/friends/requests/', prefix: true });
    await outgoing.locator('.social-action.is-cancel').click();
    await seeError('The friend request could not be cancelled.');
    await outgoing.waitFor();
  });

  it('keeps the text of a conversation message that could not be sent, with its preview still dismissed', async () => {
    await goHome();
    await inboxRow('Ayla Kaya').click();
    const input = page.locator('.conversation-composer-input');
    const text = 'Still here? https://journal.localhost/news';
    await input.fill(text);
    const card = page.locator('.conversation-composer .link-preview');
    await card.getByText('Example Journal').first().waitFor();
    await card.getByRole('button', { name: 'Bağlantı önizlemesini gizle' }).click();
    await card.waitFor({ state: 'detached' });
    await fail({ method: 'POST', path: '/conversations/', prefix: true, status: 403, code: 'messages.direct_message_blocked' });
    await input.press('Enter');
    await seeError('This user is not accepting messages from you.');
    await expect.poll(() => input.inputValue()).toBe(text);
    expect(await page.locator('.conversation-message', { hasText: 'Still here?' }).count()).toBe(0);
    // Sent again, it goes without the preview the person had dismissed.
    await input.press('Enter');
    const sent = page.locator('.conversation-message', { hasText: 'Still here?' });
    await sent.waitFor();
    expect(await sent.locator('.link-preview').count()).toBe(0);
  });

  it('keeps the first message to someone new when the conversation is made but the message fails', async () => {
    await goHome();
    // Both requests wait a while, so the fault can be set for the conversation the first one makes before the
    // second (the message) is answered; the service looks for a fault only after the wait.
    await control('POST', 'delays', { method: 'POST', path: '/api/conversations/', prefix: true, ms: 3000, count: 2 });
    await page.locator('.social-search-input').fill('jonas');
    await page.locator('.social-result', { hasText: 'Jonas Berg' }).locator('.social-action.is-message').click();
    const input = page.locator('.conversation-composer-input');
    await input.fill('Hello Jonas, first try');
    await input.press('Enter');
    const conversationWithJonas = async () =>
      (await control<{ conversations: { id: string; type: string; memberIds: string[] }[] }>('GET', 'world')).conversations.find(
        (entry) => entry.type === 'direct' && entry.memberIds.includes(ids.jonas),
      );
    await expect.poll(conversationWithJonas, { timeout: 15_000 }).toBeTruthy();
    const conversation = (await conversationWithJonas())!;
    await fail({ method: 'POST', path: `/conversations/${conversation.id}/messages` });
    await seeError('The message could not be sent');
    await expect.poll(() => page.locator('.conversation-composer-input').inputValue()).toBe('Hello Jonas, first try');
    await control('DELETE', 'delays');
    await page.locator('.conversation-composer-input').press('Enter');
    await page.locator('.conversation-message', { hasText: 'Hello Jonas, first try' }).waitFor();
    expect(await page.locator('.conversation-composer-input').inputValue()).toBe('');
  });

  it('keeps the group dialogs open with their choices when create and rename fail', async () => {
    await goHome();
    await fail({ method: 'POST', path: '/conversations/group' });
    await page.locator('.social-create-group').click();
    const picker = page.locator('.group-picker');
    await picker.getByLabel(/Mert Demir/).check();
    await picker.locator('.group-picker-name').fill('Night shift');
    await picker.locator('.group-picker-confirm').click();
    await seeError('The group could not be created.');
    expect(await picker.getByLabel(/Mert Demir/).isChecked()).toBe(true);
    expect(await picker.locator('.group-picker-name').inputValue()).toBe('Night shift');
    expect(await picker.locator('.group-picker-confirm').isEnabled()).toBe(true);
    await page.keyboard.press('Escape');

    await inboxRow('Weekend plans').click();
    await fail({ method: 'PATCH', path: '/conversations/', prefix: true });
    await page.locator('.conversation-rename').click();
    await page.locator('.rename-group-name').fill('Long weekend');
    await page.locator('.rename-group-submit').click();
    await seeError('The group name could not be updated.');
    expect(await page.locator('.rename-group-name').inputValue()).toBe('Long weekend');
    await page.keyboard.press('Escape');
    await page.locator('.conversation-title', { hasText: 'Weekend plans' }).waitFor();
  });
});

describe('own profile and presence', () => {
  it('keeps the typed display name when saving the profile fails', async () => {
    await fail({ method: 'PATCH', path: '/users/me', status: 400, code: 'auth.username_invalid' });
    await page.locator('.profile-card-controls').getByRole('button', { name: 'Profil' }).click();
    const dialog = page.getByRole('dialog', { name: 'Control center' });
    await dialog.getByLabel('Display name').fill('Demo Diver');
    await dialog.getByRole('button', { name: 'Save profile' }).click();
    await seeError('The username does not meet the rules.');
    expect(await dialog.getByLabel('Display name').inputValue()).toBe('Demo Diver');
    expect(await dialog.getByRole('button', { name: 'Save profile' }).isEnabled()).toBe(true);
    expect(await page.locator('.profile-card-name').textContent()).toBe('Demo Pilot');
  });

  it('reports a failed avatar upload and lets the person try again', async () => {
    await fail({ method: 'POST', path: '/users/me/avatar/upload-session' });
    await page.locator('.profile-card-controls').getByRole('button', { name: 'Profil' }).click();
    const dialog = page.getByRole('dialog', { name: 'Control center' });
    await dialog.locator('input[type="file"]').first().setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: PNG });
    await seeError('Avatar could not be uploaded');
    expect(await dialog.getByRole('button', { name: 'Upload avatar' }).isEnabled()).toBe(true);
  });

  it('reports a status change the service refused, and the button settles', async () => {
    await fail({ method: 'PATCH', path: '/users/me' });
    await page.locator('.presence-button').click();
    await page.locator('.presence-menu').getByText('Meşgul').click();
    await seeError('Status could not be updated.');
    await expect.poll(() => page.locator('.presence-button').textContent()).not.toBe('Saving...');
  });
});

describe('attachments', () => {
  it('keeps the text and the file of a message whose upload failed, and sends both once it works', async () => {
    await openChannel(page, 'Deep Circuit', 'general');
    await fail({
      method: 'POST',
      path: `/channels/${generalId}/messages/attachments/upload-session`,
      status: 429,
      code: 'messages.attachment_rate_limited',
    });
    await page
      .locator('.channel-view .composer input[type="file"]')
      .setInputFiles({ name: 'plan.txt', mimeType: 'text/plain', buffer: Buffer.from('plan') });
    const input = page.locator('.channel-view .composer-input');
    await input.fill('See the plan');
    await input.press('Enter');
    await seeError('You are uploading files too quickly. Try again shortly.');
    expect(await input.inputValue()).toBe('See the plan');
    await page.locator('.channel-view .composer', { hasText: 'plan.txt' }).waitFor();
    expect(await page.locator('.message-row', { hasText: 'See the plan' }).count()).toBe(0);

    // The storage itself fails the next time; the third try goes through with the file.
    await control('POST', 'faults', { method: 'POST', path: '/storage/upload' });
    await input.press('Enter');
    await seeError('Dosya yüklenemedi (500).');
    expect(await input.inputValue()).toBe('See the plan');
    await input.press('Enter');
    await page.locator('.message-row', { hasText: 'See the plan' }).locator('text=plan.txt').waitFor();
    expect(await input.inputValue()).toBe('');
  });
});
