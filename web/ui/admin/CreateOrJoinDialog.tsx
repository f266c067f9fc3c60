import { useId, useState, type FormEvent } from 'react';
import { describeError, inviteApi, serverApi } from '../../core/api';
import { useI18n } from '../../core/i18n';
import { readServer } from '../../core/servers/records';
import { parseInviteCode } from '../../core/workspace/inviteCodes';
import { Dialog, DialogHead } from '../../widgets/Dialog';
import { useMounted } from '../../widgets/useMounted';
import { rememberServer } from '../workspace/navigation';
import './admin.css';
import { warnFailure } from '../../core/diagnostics';
import { Field } from '../../widgets/Field';

type Tab = 'create' | 'join';

/** Create a server from a name, or join one with an invite code or link. Closes itself on success. */
export default function CreateOrJoinDialog({ onClose }: { onClose: () => void }) {
  const { t } = useI18n();
  const titleId = useId();
  const bodyId = useId();
  const fieldId = useId();
  const mounted = useMounted();
  const [tab, setTab] = useState<Tab>('create');
  // The field takes focus when the person switches tabs; on open the dialog puts it there itself, after noting
  // which control to give focus back to.
  const [switched, setSwitched] = useState(false);
  const [name, setName] = useState('');
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  const run = async (request: () => Promise<unknown>, fallbackKey: string) => {
    setBusy(true);
    setProblem(null);
    try {
      const server = readServer(await request());
      if (!server) throw new Error('the service answered no server');
      rememberServer(server);
      onClose();
    } catch (failure) {
      warnFailure('[admin] create or join failed', failure);
      if (mounted.current) setProblem(describeError(failure, fallbackKey));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    if (tab === 'create') {
      const trimmed = name.trim();
      if (trimmed) void run(() => serverApi.create<unknown>(trimmed), 'createServer.error.generic');
    } else {
      const parsed = parseInviteCode(code);
      if (parsed) void run(() => inviteApi.join<unknown>(parsed), 'createServer.error.invalidInvite');
    }
  };

  const creating = tab === 'create';
  const ready = creating ? name.trim() !== '' : parseInviteCode(code) !== '';
  return (
    <Dialog labelledBy={titleId} describedBy={bodyId} onClose={onClose} dismissible={!busy} className="admin-dialog create-join-dialog">
      <form onSubmit={submit}>
        <div className="admin-tabs" role="tablist">
          {(['create', 'join'] as const).map((entry) => (
            <button
              key={entry}
              type="button"
              role="tab"
              aria-selected={tab === entry}
              className={tab === entry ? 'admin-tab is-active' : 'admin-tab'}
              disabled={busy}
              onClick={() => {
                setTab(entry);
                setSwitched(true);
                setProblem(null);
              }}
            >
              {t(entry === 'create' ? 'createServer.modal.tabCreate' : 'createServer.modal.tabJoin')}
            </button>
          ))}
        </div>
        <DialogHead
          kicker={t(creating ? 'createServer.modal.createKicker' : 'createServer.modal.joinKicker')}
          title={t(creating ? 'createServer.modal.createTitle' : 'createServer.modal.joinTitle')}
          titleId={titleId}
          lead={t(creating ? 'createServer.modal.createBody' : 'createServer.modal.joinBody')}
          leadId={bodyId}
        />
        <div className="dialog-body">
          <Field label={t(creating ? 'createServer.modal.nameLabel' : 'createServer.modal.joinCodeLabel')} htmlFor={fieldId}>
            {creating ? (
              <input
                key="name"
                id={fieldId}
                className="input"
                maxLength={100}
                value={name}
                placeholder={t('createServer.modal.namePlaceholder')}
                autoComplete="off"
                data-autofocus
                autoFocus={switched}
                disabled={busy}
                onChange={(e) => setName(e.target.value)}
              />
            ) : (
              <input
                key="code"
                id={fieldId}
                className="input"
                value={code}
                placeholder={t('createServer.modal.joinCodePlaceholder')}
                autoComplete="off"
                spellCheck={false}
                autoFocus
                disabled={busy}
                onChange={(e) => setCode(e.target.value)}
              />
            )}
            {problem ? (
              <span className="field-error" role="alert">
                {problem}
              </span>
            ) : null}
          </Field>
        </div>
        <div className="dialog-foot">
          <button type="button" className="btn btn-secondary" onClick={onClose} disabled={busy}>
            {t('common.close')}
          </button>
          <button type="submit" className="btn btn-primary" disabled={busy || !ready}>
            {creating
              ? t(busy ? 'common.creating' : 'createServer.modal.createSubmit')
              : t(busy ? 'createServer.modal.validating' : 'createServer.modal.joinSubmit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
