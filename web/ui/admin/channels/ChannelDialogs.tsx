import { useEffect, useId, useMemo, useState, type FormEvent } from 'react';
import { describeError, serverApi } from '../../../core/api';
import { useI18n } from '../../../core/i18n';
import type { Permission } from '../../../core/servers/permissions';
import { readCategory, readChannel, type Category, type Channel, type Member, type Role } from '../../../core/servers/records';
import { useServerStore } from '../../../core/servers/serverStore';
import { error as showError, success } from '../../../core/toast/toastStore';
import { ConfirmDialog } from '../../../widgets/ConfirmDialog';
import { Dialog, DialogHead } from '../../../widgets/Dialog';
import { useMounted } from '../../../widgets/useMounted';
import { reloadStructure } from '../adminActions';
import type { AdminDialog } from '../../../core/workspace/adminDialogStore';
import '../admin.css';
import { AllowDenyRows, loadSurfaceRules, saveSurfaceRules } from '../RuleEditorParts';
import {
  addTargetRule,
  columnRuleEntries,
  ruleMemberOptions,
  ruleRoleOptions,
  rulesToSave,
  toggleRule,
  type RuleEntry,
} from '../settings/roleRules';
import { applyLayout } from './applyLayout';
import { moveInLayout, PROVISIONAL_POSITION, type LayoutItem } from '../../../core/servers/channelLayout';
import { warnFailure } from '../../../core/diagnostics';
import { Field } from '../../../widgets/Field';

export const TOPIC_MAX = 120;
const NO_CATEGORIES: Category[] = [];
const NO_CHANNELS: Channel[] = [];
const NO_ROLES: Role[] = [];
const NO_MEMBERS: Member[] = [];

type ChannelDialog = Extract<AdminDialog, { kind: 'createEntity' | 'editEntity' | 'deleteEntity' | 'entityPermissions' }>;

/** The channel column's dialogs: create, settings, delete and permission rules of a channel or category. */
export default function ChannelDialogs({ dialog, onClose }: { dialog: ChannelDialog; onClose: () => void }) {
  switch (dialog.kind) {
    case 'createEntity':
      return <CreateDialog dialog={dialog} onClose={onClose} />;
    case 'editEntity':
      return <EditDialog serverId={dialog.serverId} item={dialog.item} onClose={onClose} />;
    case 'deleteEntity':
      return <DeleteDialog serverId={dialog.serverId} item={dialog.item} onClose={onClose} />;
    case 'entityPermissions':
      return <PermissionsDialog serverId={dialog.serverId} item={dialog.item} onClose={onClose} />;
  }
}

function useEntity(serverId: string, item: LayoutItem): Category | Channel | null {
  return useServerStore((state) =>
    item.kind === 'category'
      ? ((state.categories[serverId] ?? NO_CATEGORIES).find((entry) => entry.id === item.id) ?? null)
      : ((state.channels[serverId] ?? NO_CHANNELS).find((entry) => entry.id === item.id) ?? null),
  );
}

/** Closes a dialog whose channel or category went away meanwhile. */
function useCloseWhenGone(entity: unknown, onClose: () => void) {
  useEffect(() => {
    if (!entity) onClose();
  }, [entity, onClose]);
}

function CreateDialog({ dialog, onClose }: { dialog: Extract<ChannelDialog, { kind: 'createEntity' }>; onClose: () => void }) {
  const { t, locale } = useI18n();
  const mounted = useMounted();
  const { serverId, entity, categoryId, target } = dialog;
  const category = useServerStore((state) =>
    categoryId ? (state.categories[serverId] ?? NO_CATEGORIES).find((entry) => entry.id === categoryId) : null,
  );
  const [name, setName] = useState('');
  const [type, setType] = useState<'text' | 'voice'>('text');
  const [topic, setTopic] = useState('');
  const [busy, setBusy] = useState(false);
  const isChannel = entity === 'channel';

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    try {
      let item: LayoutItem;
      const store = useServerStore.getState();
      if (isChannel) {
        const created = readChannel(
          await serverApi.createChannel<unknown>(serverId, { name: trimmed, topic: topic.trim() || null, type, categoryId }),
          serverId,
        );
        if (!created) throw new Error('the service answered no channel');
        item = { kind: 'channel', id: created.id };
        const others = (store.channels[serverId] ?? []).filter((entry) => entry.id !== created.id);
        store.setChannels(serverId, [...others, { ...created, position: PROVISIONAL_POSITION }]);
      } else {
        const created = readCategory(await serverApi.createCategory<unknown>(serverId, trimmed), serverId);
        if (!created) throw new Error('the service answered no category');
        item = { kind: 'category', id: created.id };
        const others = (store.categories[serverId] ?? []).filter((entry) => entry.id !== created.id);
        store.setCategories(serverId, [...others, { ...created, position: PROVISIONAL_POSITION }]);
      }
      onClose();
      const now = useServerStore.getState();
      const layout = target ? moveInLayout(now.categories[serverId] ?? [], now.channels[serverId] ?? [], item, target, locale) : null;
      if (layout) await applyLayout(serverId, layout);
      else await reloadStructure(serverId);
    } catch (failure) {
      warnFailure('[channels] create failed', failure);
      showError(describeError(failure, isChannel ? 'channelSidebar.createChannelFailed' : 'channelSidebar.createCategoryFailed'));
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <EntityFormDialog
      isChannel={isChannel}
      title={t(isChannel ? 'channelSidebar.modal.createChannelTitle' : 'channelSidebar.modal.createCategoryTitle')}
      body={
        !isChannel
          ? t('channelSidebar.modal.createCategoryBody')
          : category
            ? t('channelSidebar.modal.createChannelInCategoryBody', { name: category.name })
            : t('channelSidebar.modal.createChannelBody')
      }
      namePlaceholder={t(isChannel ? 'channelSidebar.modal.channelNamePlaceholder' : 'channelSidebar.modal.categoryNamePlaceholder')}
      name={name}
      onName={setName}
      topic={topic}
      onTopic={setTopic}
      type={{ value: type, onChange: setType }}
      busy={busy}
      submitLabel={t(busy ? 'common.creating' : 'common.create')}
      onSubmit={(e) => void submit(e)}
      onClose={onClose}
    />
  );
}

function EditDialog({ serverId, item, onClose }: { serverId: string; item: LayoutItem; onClose: () => void }) {
  const { t } = useI18n();
  const mounted = useMounted();
  const entity = useEntity(serverId, item);
  useCloseWhenGone(entity, onClose);
  const [name, setName] = useState(entity?.name ?? '');
  const [topic, setTopic] = useState(entity && 'topic' in entity ? (entity.topic ?? '') : '');
  const [busy, setBusy] = useState(false);
  const isChannel = item.kind === 'channel';

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    try {
      if (isChannel) await serverApi.updateChannel(serverId, item.id, { name: trimmed, topic: topic.trim() || null });
      else await serverApi.updateCategory(serverId, item.id, trimmed);
      await reloadStructure(serverId);
      onClose();
    } catch (failure) {
      warnFailure('[channels] update failed', failure);
      showError(describeError(failure, isChannel ? 'channelSidebar.updateChannelFailed' : 'channelSidebar.updateCategoryFailed'));
      if (mounted.current) setBusy(false);
    }
  };

  if (!entity) return null;
  return (
    <EntityFormDialog
      isChannel={isChannel}
      title={t('common.settings')}
      body={t(isChannel ? 'channelSidebar.modal.editBodyChannel' : 'channelSidebar.modal.editBodyCategory')}
      name={name}
      onName={setName}
      topic={topic}
      onTopic={setTopic}
      busy={busy}
      submitLabel={t(busy ? 'common.processing' : 'common.save')}
      onSubmit={(e) => void submit(e)}
      onClose={onClose}
    />
  );
}

interface EntityFormProps {
  isChannel: boolean;
  title: string;
  body: string;
  namePlaceholder?: string;
  name: string;
  onName: (name: string) => void;
  /** Channels only. */
  topic: string;
  onTopic: (topic: string) => void;
  /** The kind of a channel being created; its settings do not change it. */
  type?: { value: 'text' | 'voice'; onChange: (type: 'text' | 'voice') => void };
  busy: boolean;
  submitLabel: string;
  onSubmit: (e: FormEvent) => void;
  onClose: () => void;
}

/** The form of a channel or category: its name, and for a channel its kind (when created) and topic. */
function EntityFormDialog({
  isChannel,
  title,
  body,
  namePlaceholder,
  name,
  onName,
  topic,
  onTopic,
  type,
  busy,
  submitLabel,
  onSubmit,
  onClose,
}: EntityFormProps) {
  const { t } = useI18n();
  const titleId = useId();
  const nameId = useId();
  const typeId = useId();
  const topicId = useId();
  return (
    <Dialog labelledBy={titleId} onClose={onClose} dismissible={!busy} className="admin-dialog channel-dialog">
      <form onSubmit={onSubmit}>
        <DialogHead
          kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
          title={title}
          titleId={titleId}
          lead={body}
        />
        <div className="dialog-body">
          <Field label={t('channelSidebar.modal.nameLabel')} htmlFor={nameId}>
            <input
              id={nameId}
              className="input"
              value={name}
              maxLength={100}
              autoComplete="off"
              data-autofocus
              placeholder={namePlaceholder}
              disabled={busy}
              onChange={(e) => onName(e.target.value)}
            />
          </Field>
          {isChannel && type ? (
            <Field label={t('channelSidebar.modal.typeLabel')} htmlFor={typeId}>
              <select
                id={typeId}
                className="input"
                value={type.value}
                disabled={busy}
                onChange={(e) => type.onChange(e.target.value === 'voice' ? 'voice' : 'text')}
              >
                <option value="text">{t('channelSidebar.modal.typeText')}</option>
                <option value="voice">{t('channelSidebar.modal.typeVoice')}</option>
              </select>
            </Field>
          ) : null}
          {isChannel ? (
            <Field label={t('channelSidebar.modal.topicLabel')} htmlFor={topicId}>
              <input
                id={topicId}
                className="input"
                value={topic}
                placeholder={t('channelSidebar.modal.topicPlaceholder')}
                disabled={busy}
                onChange={(e) => onTopic(e.target.value.slice(0, TOPIC_MAX))}
              />
            </Field>
          ) : null}
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" disabled={busy} onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="btn btn-primary" disabled={busy || name.trim() === ''}>
            {submitLabel}
          </button>
        </div>
      </form>
    </Dialog>
  );
}

function DeleteDialog({ serverId, item, onClose }: { serverId: string; item: LayoutItem; onClose: () => void }) {
  const { t } = useI18n();
  const entity = useEntity(serverId, item);
  const isChannel = item.kind === 'channel';

  const confirm = async () => {
    try {
      if (isChannel) await serverApi.deleteChannel(serverId, item.id);
      else await serverApi.deleteCategory(serverId, item.id);
      await reloadStructure(serverId);
    } catch (failure) {
      warnFailure('[channels] delete failed', failure);
      showError(describeError(failure, isChannel ? 'channelSidebar.deleteChannelFailed' : 'channelSidebar.deleteCategoryFailed'));
      throw failure;
    }
  };

  return (
    <ConfirmDialog
      kicker={t(isChannel ? 'channelSidebar.modal.channelKicker' : 'channelSidebar.modal.categoryKicker')}
      title={t('channelSidebar.modal.deleteTitle')}
      body={t(isChannel ? 'channelSidebar.modal.deleteBodyChannel' : 'channelSidebar.modal.deleteBodyCategory')}
      detail={
        <>
          {entity ? <strong className="confirm-detail-name">{entity.name}</strong> : null}
          <span className="muted">{t('channelSidebar.modal.noUndo')}</span>
        </>
      }
      confirmLabel={t('common.delete')}
      busyLabel={t('common.processing')}
      danger
      onConfirm={confirm}
      onClose={onClose}
    />
  );
}

function PermissionsDialog({ serverId, item, onClose }: { serverId: string; item: LayoutItem; onClose: () => void }) {
  const { t } = useI18n();
  const titleId = useId();
  const mounted = useMounted();
  const entity = useEntity(serverId, item);
  useCloseWhenGone(entity, onClose);
  const roles = useServerStore((state) => state.roles[serverId] ?? NO_ROLES);
  const members = useServerStore((state) => state.members[serverId] ?? NO_MEMBERS);
  const roleOptions = useMemo(() => ruleRoleOptions(roles), [roles]);
  const memberOptions = useMemo(() => ruleMemberOptions(members), [members]);
  const [rules, setRules] = useState<RuleEntry[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const isChannel = item.kind === 'channel';

  useEffect(() => {
    let live = true;
    loadSurfaceRules(serverId, item).then(
      (stored) => {
        if (live) setRules(columnRuleEntries(stored));
      },
      (failure: unknown) => {
        warnFailure('[channels] permission rules could not be loaded', failure);
        showError(describeError(failure, 'serverSettings.permissionsLoadFailed'));
        if (live) setLoadFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, [serverId, item.kind, item.id]);

  const title = (rule: RuleEntry) => {
    if (rule.targetType === 'Everyone') return '@everyone';
    if (rule.targetType === 'Role')
      return roles.find((role) => role.id === rule.targetRoleId)?.name ?? t('serverSettings.permissions.roleLabel');
    const member = members.find((entry) => entry.userId === rule.targetUserId);
    return member ? (member.nickname ?? member.displayName) : t('serverSettings.permissions.memberLabel');
  };

  const toggle = (key: string, row: 'allow' | 'deny', permission: Permission) =>
    setRules((list) => list?.map((rule) => (rule.key === key ? toggleRule(rule, row, permission) : rule)) ?? null);

  const save = async () => {
    if (!rules) return;
    setBusy(true);
    try {
      await saveSurfaceRules(serverId, item, rulesToSave(rules, true));
      success(t('serverSettings.permissions.updateSuccess'));
      await reloadStructure(serverId);
      onClose();
    } catch (failure) {
      warnFailure('[channels] permission rules could not be saved', failure);
      showError(describeError(failure, 'serverSettings.permissionsUpdateFailed'));
      if (mounted.current) setBusy(false);
    }
  };

  if (!entity) return null;
  return (
    <Dialog labelledBy={titleId} onClose={onClose} dismissible={!busy} className="admin-dialog channel-permissions-dialog">
      <DialogHead
        kicker={entity.name}
        kickerClassName="as-written"
        title={t('common.permissions')}
        titleId={titleId}
        lead={t(isChannel ? 'channelSidebar.modal.permissionsBodyChannel' : 'channelSidebar.modal.permissionsBodyCategory')}
      />
      <div className="dialog-body channel-permissions-body">
        {rules === null ? (
          loadFailed ? (
            <p className="field-error">{t('serverSettings.permissionsLoadFailed')}</p>
          ) : (
            <div className="card">
              <strong>{t('channelSidebar.permissions.loadingTitle')}</strong>
              <p className="muted">{t('channelSidebar.permissions.loadingBody')}</p>
            </div>
          )
        ) : (
          <>
            <div className="rule-adders">
              <RuleTargetPicker
                label={t('channelSidebar.permissions.addRoleRule')}
                placeholder={t('channelSidebar.permissions.selectRole')}
                options={roleOptions.map((role) => ({ id: role.id, label: role.name }))}
                busy={busy}
                onAdd={(id) => setRules((list) => addTargetRule(list ?? [], { type: 'Role', id }))}
              />
              <RuleTargetPicker
                label={t('channelSidebar.permissions.addMemberRule')}
                placeholder={t('channelSidebar.permissions.selectMember')}
                options={memberOptions.map((member) => ({ id: member.userId, label: member.nickname ?? member.displayName }))}
                busy={busy}
                onAdd={(id) => setRules((list) => addTargetRule(list ?? [], { type: 'Member', id }))}
              />
            </div>
            {rules.map((rule) => (
              <section key={rule.key} className="card rule-card" aria-label={title(rule)} data-rule-target={title(rule)}>
                <div className="rule-card-head">
                  <div>
                    <strong>{title(rule)}</strong>
                    <span className="muted">
                      {t(
                        rule.targetType === 'Everyone'
                          ? 'channelSidebar.permissions.baseAccess'
                          : rule.targetType === 'Role'
                            ? 'channelSidebar.permissions.roleRule'
                            : 'channelSidebar.permissions.memberRule',
                      )}
                    </span>
                  </div>
                  {rule.targetType !== 'Everyone' ? (
                    <button
                      type="button"
                      className="btn btn-ghost"
                      disabled={busy}
                      onClick={() => setRules((list) => list?.filter((entry) => entry.key !== rule.key) ?? null)}
                    >
                      {t('serverSettings.permissions.remove')}
                    </button>
                  ) : null}
                </div>
                <AllowDenyRows rule={rule} disabled={busy} onToggle={(row, permission) => toggle(rule.key, row, permission)} />
              </section>
            ))}
          </>
        )}
      </div>
      <div className="dialog-foot">
        <button type="button" className="btn btn-secondary" disabled={busy} onClick={onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" className="btn btn-primary" disabled={busy || rules === null} onClick={() => void save()}>
          {t(busy ? 'common.processing' : 'serverSettings.permissions.save')}
        </button>
      </div>
    </Dialog>
  );
}

/** A role or member to add a rule for: a choice and its Add button. */
function RuleTargetPicker({
  label,
  placeholder,
  options,
  busy,
  onAdd,
}: {
  label: string;
  placeholder: string;
  options: { id: string; label: string }[];
  busy: boolean;
  onAdd: (id: string) => void;
}) {
  const { t } = useI18n();
  const selectId = useId();
  const [choice, setChoice] = useState('');
  return (
    <Field label={label} htmlFor={selectId} className="admin-inline-field">
      <select id={selectId} className="input" value={choice} disabled={busy} onChange={(e) => setChoice(e.target.value)}>
        <option value="">{placeholder}</option>
        {options.map((option) => (
          <option key={option.id} value={option.id}>
            {option.label}
          </option>
        ))}
      </select>
      <button type="button" className="btn btn-secondary" disabled={busy || !choice} onClick={() => onAdd(choice)}>
        {t('common.add')}
      </button>
    </Field>
  );
}
