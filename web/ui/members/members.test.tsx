// The member cards against the real local service: the note's save and its failure, a role change undone
// when the service refuses it, and a time-out dialog that sends nothing for an end in the past.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { serverApi } from '../../core/api/modules/servers';
import { useMemberCardsStore } from '../../core/members/memberCards';
import { readServer } from '../../core/servers/records';
import { loadServerSnapshot } from '../../core/servers/serverLoad';
import { useServerStore } from '../../core/servers/serverStore';
import { useLocalService } from '../../core/testing/localService';
import { useToastStore } from '../../core/toast/toastStore';
import { useWorkspaceStore } from '../../core/workspace/workspaceStore';
import { changeBlockInPlace, sendInviteInPlace } from './memberActions';
import { MemberCardsHost } from './MemberCardsHost';
import { localDateTimeValue } from './timeout';
import { installAppVoice } from '../../voice/testing/installVoice';

// Before react-dom loads: it looks for the tracker only once.
const renders = await vi.hoisted(async () => (await import('../../widgets/testing/renderTracker')).installRenderTracker());
const MENU_PARTS = new Set(['MemberMenu', 'MenuBody', 'RoleEntries', 'InviteEntries']);

afterEach(() => {
  renders.stop();
  uninstallVoice();
  cleanup();
  act(() => useMemberCardsStore.getState().reset());
});

const service = useLocalService();
let deep = '';
let ids: Record<string, string> = {};
const anchorRect = { top: 100, left: 20, right: 220, bottom: 140, width: 200, height: 40 };
const toasts = () => useToastStore.getState().toasts.map((toast) => toast.message);

beforeAll(async () => {
  const demoIds = await service.demoIds();
  deep = demoIds.deep;
  ids = demoIds;
});

let uninstallVoice: () => void = () => {};
beforeEach(async () => {
  uninstallVoice = installAppVoice();
  await service.control('DELETE', 'faults');
  useToastStore.setState({ toasts: [] });
  await service.signInAs('demo');
  // As after the boot: the server list first, then the server's structure.
  useServerStore.getState().reset();
  useServerStore.getState().setServers([readServer(await serverApi.getServer<unknown>(deep))!]);
  await loadServerSnapshot(deep);
});

async function noteOf(username: string): Promise<string | null> {
  const session = await service.session('demo');
  const answer = await fetch(`${service.origin}/api/users/${ids[username]}/note`, {
    headers: { Authorization: `Bearer ${session.accessToken}` },
  });
  return ((await answer.json()) as { content: string | null }).content;
}

describe('member cards', () => {
  it('saves the note trimmed when the field loses focus; a refused save is shown and the saved text comes back', async () => {
    render(<MemberCardsHost />);
    act(() => useMemberCardsStore.getState().openPopout({ serverId: deep, userId: ids.kerem, anchorRect, source: 'member-list' }));
    const note = await screen.findByRole('textbox', { name: 'Private note' });
    await waitFor(() => expect(note).toHaveProperty('disabled', false));
    fireEvent.change(note, { target: { value: '  Keeps the lights on  ' } });
    fireEvent.blur(note);
    await waitFor(() => expect(note).toHaveProperty('value', 'Keeps the lights on'));
    expect(await noteOf('kerem')).toBe('Keeps the lights on');

    await service.control('POST', 'faults', { path: `/api/users/${ids.kerem}/note`, method: 'PUT', status: 500 });
    fireEvent.change(note, { target: { value: 'Something else' } });
    fireEvent.blur(note);
    await waitFor(() => expect(toasts()).toContain('Private note could not be saved'));
    await waitFor(() => expect(note).toHaveProperty('value', 'Keeps the lights on'));
    expect(await noteOf('kerem')).toBe('Keeps the lights on');
  });

  it('gives a role at once and takes it back when the service refuses', async () => {
    const crew = useServerStore.getState().roles[deep].find((role) => role.name === 'Crew')!;
    const rolesOf = () => useServerStore.getState().members[deep].find((member) => member.userId === ids.jonas)!.roleIds;
    expect(rolesOf()).toEqual([]);
    await service.control('POST', 'faults', { path: `/api/servers/${deep}/members/${ids.jonas}/roles`, method: 'PUT', status: 500 });
    render(<MemberCardsHost />);
    act(() => useMemberCardsStore.getState().openMenu({ serverId: deep, userId: ids.jonas, at: { x: 40, y: 40 }, variant: 'member-list' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Manage roles' }));
    fireEvent.click(await screen.findByRole('menuitemcheckbox', { name: /Crew/ }));
    expect(rolesOf()).toEqual([crew.id]);
    await waitFor(() => expect(toasts()).toContain('The member roles could not be updated.'));
    expect(rolesOf()).toEqual([]);
  });

  it('an open menu redraws for what it shows only: a change elsewhere in the server store leaves it as it is', async () => {
    render(<MemberCardsHost />);
    act(() => useMemberCardsStore.getState().openMenu({ serverId: deep, userId: ids.jonas, at: { x: 40, y: 40 }, variant: 'member-list' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Manage roles' }));
    await screen.findByRole('menuitemcheckbox', { name: /Crew/ });
    renders.start((component) => (MENU_PARTS.has(component) ? component : null));

    const servers = () => useServerStore.getState();
    act(() => {
      servers().setChannels(
        deep,
        servers().channels[deep].map((channel) => ({ ...channel, topic: 'Moved on' })),
      );
      servers().updateMemberStatus(ids.kerem, 'dnd');
      servers().setMemberDirectoryLoading(deep, true);
    });
    expect(renders.drawn()).toEqual([]);

    // A role added while the submenu is open shows up in it; the rest of the menu stays.
    const crew = servers().roles[deep].find((role) => role.name === 'Crew')!;
    act(() => servers().setRoles(deep, [...servers().roles[deep], { ...crew, id: 'quartermaster', name: 'Quartermaster', position: 1 }]));
    expect(screen.getByRole('menuitemcheckbox', { name: /Quartermaster/ })).toBeTruthy();
    expect(renders.drawn()).toEqual(['RoleEntries']);

    // Its own member changing redraws the menu with the new roles.
    renders.clear();
    act(() => servers().updateMemberRoles(deep, ids.jonas, [crew.id]));
    expect(screen.getByRole('menuitemcheckbox', { name: /Crew/ }).getAttribute('aria-checked')).toBe('true');
    expect(renders.drawn()).toEqual(['MemberMenu', 'MenuBody', 'RoleEntries']);
  });

  it('the voice member menu: profile, message, block, the audio controls with their own toast, and a move for the keyboard', async () => {
    // Jonas sits in Deep Circuit's Lounge (the demo data); demo owns the server.
    render(<MemberCardsHost />);
    act(() =>
      useMemberCardsStore.getState().openMenu({ serverId: deep, userId: ids.jonas, at: { x: 40, y: 40 }, variant: 'voice-channel' }),
    );
    const menu = await screen.findByRole('menu', { name: 'Member actions' });
    const entries = [...menu.querySelectorAll('[data-entry]')].map((entry) => entry.getAttribute('data-entry'));
    expect(entries).toEqual(['profile', 'invite', 'message', 'block', 'local-mute', 'move'].filter((entry) => entries.includes(entry)));
    expect(entries).toEqual(expect.arrayContaining(['profile', 'message', 'block', 'local-mute', 'move']));
    expect(entries).not.toContain('kick');
    expect(entries).not.toContain('roles');
    fireEvent.change(screen.getByRole('slider', { name: 'User volume' }), { target: { value: '0' } });
    expect(screen.getByText('0%')).toBeTruthy();
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Mute only for me' }));
    expect(toasts()).toContain('Jonas Berg is now muted only for you');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open profile' }));
    expect(useMemberCardsStore.getState().popout?.userId).toBe(ids.jonas);
  });

  it('refuses a custom time-out end in the past without a request', async () => {
    await service.control('DELETE', 'requests');
    render(<MemberCardsHost />);
    act(() => useMemberCardsStore.getState().openDialog({ kind: 'timeout', serverId: deep, userId: ids.jonas }));
    const dialog = await screen.findByRole('dialog', { name: 'Apply timeout' });
    expect(screen.getByLabelText('Duration')).toHaveProperty('value', '60');
    fireEvent.change(screen.getByLabelText('Duration'), { target: { value: 'custom' } });
    fireEvent.change(screen.getByLabelText('Custom end time'), { target: { value: localDateTimeValue(Date.now() - 3_600_000) } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply timeout' }));
    expect(await screen.findByText('Choose a valid timeout duration.')).toBeTruthy();
    expect(dialog.isConnected).toBe(true);
    const sent = await service.control<unknown[]>('GET', `requests?path=/api/servers/${deep}/members/${ids.jonas}/timeout`);
    expect(sent).toEqual([]);
  });

  it('invites and blocks from a message author without leaving the server workspace', async () => {
    const owls = readServer(await serverApi.getServer<unknown>(ids.owls))!;
    useServerStore.getState().addServer(owls);
    useWorkspaceStore.getState().setActiveWorkspace('server');
    const person = (username: string, displayName: string) => ({ userId: ids[username], displayName, username });

    expect(await sendInviteInPlace(owls.id, person('kerem', 'Kerem Yılmaz'))).toBe(false);
    expect(toasts()).toContain('Kerem Yılmaz is already in Night Owls');
    expect(await sendInviteInPlace(owls.id, person('selin', 'Selo'))).toBe(true);
    expect(toasts()).toContain('Invite to Night Owls was sent to Selo');

    expect(await changeBlockInPlace(person('kerem', 'Kerem Yılmaz'), true)).toBe(true);
    expect(toasts()).toContain('Kerem Yılmaz was blocked');
    expect(await changeBlockInPlace(person('kerem', 'Kerem Yılmaz'), false)).toBe(true);
    expect(toasts()).toContain('Block removed for Kerem Yılmaz');
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
  });
});
