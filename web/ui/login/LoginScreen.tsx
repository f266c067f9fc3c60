import { useEffect, useId, useReducer, useRef } from 'react';
import { describeError, legalApi } from '../../core/api';
import { appVersion } from '../../core/config';
import { useI18n } from '../../core/i18n';
import { usePendingInviteStore } from '../../desktop/deepLinks';
import { useMounted } from '../../widgets/useMounted';
import { catalogDocuments, requiredDocuments } from './agreements';
import {
  DISPLAY_NAME_MAX_LENGTH,
  PASSWORD_MIN_LENGTH,
  USERNAME_MAX_LENGTH,
  USERNAME_MIN_LENGTH,
  USERNAME_PATTERN,
  checkUsername,
  type LoginField as LoginFieldName,
} from './formRules';
import { LegalPanel } from './LegalPanel';
import { LegalReader } from './LegalReader';
import { LoginField } from './LoginField';
import { LoginHero } from './LoginHero';
import { initialLoginForm, loginFormReducer, needsCatalog } from './loginForm';
import { useLoginSubmit } from './useLoginSubmit';

export function LoginScreen() {
  const { t } = useI18n();
  const [state, dispatch] = useReducer(loginFormReducer, undefined, () => initialLoginForm('login'));
  const stateRef = useRef(state);
  stateRef.current = state;
  const fieldRefs = useRef<Partial<Record<LoginFieldName, HTMLInputElement | null>>>({});
  const submit = useLoginSubmit(state, dispatch, (field) => fieldRefs.current[field]);
  const mounted = useMounted();
  const pendingInvite = usePendingInviteStore((pending) => pending.code !== null);
  const ids = useId();
  const { mode, values } = state;
  const isRegister = mode === 'register';

  // Ask for the agreements each time register mode shows with none loaded, so a failed
  // load is tried again on the next switch. A load still running keeps going across switches.
  useEffect(() => {
    if (!needsCatalog(stateRef.current)) return;
    dispatch({ type: 'catalogRequested' });
    legalApi.getCatalog().then(
      (answer: unknown) => {
        if (mounted.current) dispatch({ type: 'catalogLoaded', documents: catalogDocuments(answer) });
      },
      (err: unknown) => {
        if (mounted.current) dispatch({ type: 'catalogFailed', message: describeError(err, 'login.error.legalUnavailable') });
      },
    );
  }, [mode, mounted]);

  // The browser shows the hint as the pattern's message.
  const usernameProblem = isRegister ? checkUsername(values.username) : null;
  useEffect(() => {
    fieldRefs.current.username?.setCustomValidity(usernameProblem === 'pattern' ? t('login.usernameHint') : '');
  }, [usernameProblem, t]);

  const readerDocument = state.readerSlug ? state.documents.find((doc) => doc.slug === state.readerSlug) : undefined;
  const inputId = (name: LoginFieldName) => `${ids}-${name}`;
  const inputProps = (name: LoginFieldName) => ({
    id: inputId(name),
    name,
    className: 'input',
    value: values[name],
    ref: (el: HTMLInputElement | null) => {
      fieldRefs.current[name] = el;
    },
    onChange: (e: { target: { value: string } }) => dispatch({ type: 'setField', field: name, value: e.target.value }),
  });

  return (
    <div className="login-screen">
      <LoginHero />

      <section className="login-card glass panel" aria-labelledby={`${ids}-title`}>
        <div className="login-card-head">
          <span className="pill">{isRegister ? t('login.mode.register') : t('login.mode.welcomeBack')}</span>
          <span className="login-version mono">v{appVersion()}</span>
        </div>
        <h2 className="login-title" id={`${ids}-title`}>
          {isRegister ? t('login.title.register') : t('login.title.login')}
        </h2>
        <p className="login-subtitle">{isRegister ? t('login.subtitle.register') : t('login.subtitle.login')}</p>
        {pendingInvite ? (
          <p className="login-invite-notice" role="status">
            {t('app.deepLink.invitePending')}
          </p>
        ) : null}

        <form className="login-form" noValidate onSubmit={(e) => void submit(e)} aria-busy={state.submitting}>
          {isRegister ? (
            <>
              <LoginField
                inputId={inputId('username')}
                label={t('login.field.username')}
                below={
                  <p id={`${ids}-username-hint`} className={usernameProblem === 'pattern' ? 'field-error' : 'field-hint'}>
                    {t('login.usernameHint')}
                  </p>
                }
              >
                <input
                  {...inputProps('username')}
                  type="text"
                  required
                  minLength={USERNAME_MIN_LENGTH}
                  maxLength={USERNAME_MAX_LENGTH}
                  pattern={USERNAME_PATTERN}
                  title={t('login.usernameHint')}
                  placeholder={t('login.placeholder.username')}
                  autoCapitalize="none"
                  autoCorrect="off"
                  spellCheck={false}
                  autoComplete="username"
                  aria-invalid={usernameProblem === 'pattern'}
                  aria-describedby={`${ids}-username-hint`}
                />
              </LoginField>
              <LoginField inputId={inputId('displayName')} label={t('login.field.displayName')}>
                <input
                  {...inputProps('displayName')}
                  type="text"
                  maxLength={DISPLAY_NAME_MAX_LENGTH}
                  placeholder={t('login.placeholder.displayName')}
                  autoComplete="nickname"
                />
              </LoginField>
              <LoginField inputId={inputId('email')} label={t('login.field.email')}>
                <input
                  {...inputProps('email')}
                  type="email"
                  required
                  placeholder={t('login.placeholder.email')}
                  autoCapitalize="none"
                  spellCheck={false}
                  autoComplete="email"
                />
              </LoginField>
            </>
          ) : (
            <LoginField inputId={inputId('identifier')} label={t('login.field.identifier')}>
              <input
                {...inputProps('identifier')}
                type="text"
                required
                placeholder={t('login.placeholder.identifier')}
                autoCapitalize="none"
                autoCorrect="off"
                spellCheck={false}
                autoComplete="username"
              />
            </LoginField>
          )}
          <LoginField inputId={inputId('password')} label={t('login.field.password')}>
            <input
              {...inputProps('password')}
              type="password"
              required
              minLength={PASSWORD_MIN_LENGTH}
              placeholder={isRegister ? t('login.placeholder.passwordRegister') : t('login.placeholder.passwordLogin')}
              autoComplete={isRegister ? 'new-password' : 'current-password'}
            />
          </LoginField>

          {isRegister ? (
            <LegalPanel
              documents={requiredDocuments(state.documents)}
              loading={state.catalogLoading}
              error={state.catalogError}
              accepted={state.accepted}
              onToggle={(document, ticked) => dispatch({ type: 'toggleDocument', document, ticked })}
              onOpen={(slug) => dispatch({ type: 'openReader', slug })}
            />
          ) : null}

          {state.formError ? (
            <div className="form-error" role="alert">
              {state.formError}
            </div>
          ) : null}

          <button type="submit" className="btn btn-primary is-block login-submit" disabled={state.submitting}>
            {state.submitting ? t('login.submit.loading') : isRegister ? t('login.submit.register') : t('login.submit.login')}
          </button>
        </form>

        <p className="login-switch">
          {isRegister ? t('login.switch.loginPrefix') : t('login.switch.registerPrefix')}
          <button type="button" className="btn btn-link" onClick={() => dispatch({ type: 'switchMode' })}>
            {isRegister ? t('login.switch.loginAction') : t('login.switch.registerAction')}
          </button>
        </p>
      </section>

      {readerDocument ? <LegalReader document={readerDocument} onClose={() => dispatch({ type: 'closeReader' })} /> : null}
    </div>
  );
}
