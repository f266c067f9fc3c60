// Small pieces the administration dialogs share: the server and the rights of the signed-in user in it,
// invite creation, the time format of lists, copy buttons and switches.
import { useEffect, useId, useRef, useState } from 'react';
import { serverApi, type InviteRecord } from '../../core/api';
import { formatDate, useI18n } from '../../core/i18n';
import { hasServerPermission, hierarchyOf, type Hierarchy, type Permission } from '../../core/servers/permissions';
import type { Server } from '../../core/servers/records';
import { useServerStore } from '../../core/servers/serverStore';
import { useAuthStore } from '../../core/session';
import { copyText } from './adminActions';

const NONE: never[] = [];

export function useServer(serverId: string): Server | null {
  return useServerStore((state) => state.servers.find((entry) => entry.id === serverId) ?? null);
}

export function useUserId(): string | null {
  return useAuthStore((state) => state.user?.id ?? null);
}

/** The hierarchy context of the signed-in user in a server, rebuilt when roles or members change. */
export function useHierarchy(serverId: string): Hierarchy {
  const server = useServer(serverId);
  const roles = useServerStore((state) => state.roles[serverId] ?? NONE);
  const members = useServerStore((state) => state.members[serverId] ?? NONE);
  const userId = useUserId();
  const ref = useRef<{ key: unknown[]; value: Hierarchy } | null>(null);
  const key = [server, roles, members, userId];
  if (!ref.current || ref.current.key.some((part, index) => part !== key[index])) {
    ref.current = { key, value: hierarchyOf(server, roles, members, userId) };
  }
  return ref.current.value;
}

export function useHolds(serverId: string): (permission: Permission) => boolean {
  const server = useServer(serverId);
  const userId = useUserId();
  return (permission) => hasServerPermission(server, permission, userId);
}

/** Creates a 24-hour invite, or a permanent one; `maxUses` limits the joins when given. */
export function createInvite(serverId: string, permanent: boolean, maxUses: number | null = null): Promise<InviteRecord> {
  const base = permanent ? { expiresInHours: null, isUnlimited: true } : { expiresInHours: 24, isUnlimited: false };
  return serverApi.createInvite(serverId, maxUses ? { ...base, maxUses } : base);
}

/** Times of the logs, bans and invites: two-digit day, short month, two-digit hour and minute. */
export function formatListTime(value: string): string {
  const time = Date.parse(value);
  if (!Number.isFinite(time)) return value;
  return formatDate(time, { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' });
}

/** A button that copies a text and reads "Copied" for two seconds. */
export function CopyButton({ text, label, className = 'btn btn-secondary' }: { text: string | null; label: string; className?: string }) {
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), 2000);
    return () => window.clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      className={className}
      disabled={!text}
      onClick={() => {
        if (text) void copyText(text).then((done) => setCopied(done));
      }}
    >
      {copied ? t('serverSettings.invites.copied') : label}
    </button>
  );
}

/** A labelled on/off switch with a description. */
export function Switch(props: { title: string; body: string; checked: boolean; disabled?: boolean; onChange: (checked: boolean) => void }) {
  const id = useId();
  return (
    <label className="admin-switch" htmlFor={id}>
      <span className="admin-switch-text">
        <strong>{props.title}</strong>
        <span className="muted">{props.body}</span>
      </span>
      <input
        id={id}
        type="checkbox"
        role="switch"
        className="admin-switch-input"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(e) => props.onChange(e.target.checked)}
      />
    </label>
  );
}

/** The kicker, title and body that open a tab or card. */
export function SectionHead({
  kicker,
  title,
  body,
  chip,
  id,
}: {
  kicker?: string;
  title: string;
  body?: string;
  chip?: string;
  id?: string;
}) {
  return (
    <div className="admin-section-head">
      {kicker ? <span className="kicker">{kicker}</span> : null}
      <div className="admin-section-title">
        <h3 id={id}>{title}</h3>
        {chip ? <span className="pill admin-chip">{chip}</span> : null}
      </div>
      {body ? <p className="muted">{body}</p> : null}
    </div>
  );
}
