import { useEffect, useId, useReducer, useRef, type FormEvent, type ReactNode } from 'react';
import { authApi, describeError, legalApi } from '../../core/api';
import { appVersion } from '../../core/config';
import { formatDate, useI18n } from '../../core/i18n';
import { useAuthStore } from '../../core/session';
import { BrandMark } from '../shell/BrandMark';
import { catalogDocuments, isAccepted, registrationGate, requiredDocuments } from './agreements';
import {
  DISPLAY_NAME_MAX_LENGTH,
  PASSWORD_MIN_LENGTH,
  USERNAME_MAX_LENGTH,
  USERNAME_MIN_LENGTH,
  USERNAME_PATTERN,
  checkUsername,
  validateLoginForm,
  type LoginField,
} from './formRules';
import { LegalReader } from './LegalReader';
import { initialLoginForm, loginFormReducer, needsCatalog } from './loginForm';

const FEATURES = [
  ['01', 'security'],
  ['02', 'chat'],
  ['03', 'voice'],
] as const;

export function LoginScreen() {
  const { t, locale } = useI18n();
  const [state, dispatch] = useReducer(loginFormReducer, undefined, () => initialLoginForm('login'));
  const stateRef = useRef(state);
  stateRef.current = state;
  const mounted = useRef(true);
  const fieldRefs = useRef<Partial<Record<LoginField, HTMLInputElement | null>>>({});
  const ids = useId();
  const { mode, values } = state;
  const isRegister = mode === 'register';

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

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
  }, [mode]);

  // The browser shows the hint as the pattern's message.
  const usernameProblem = isRegister ? checkUsername(values.username) : null;
  useEffect(() => {
    fieldRefs.current.username?.setCustomValidity(usernameProblem === 'pattern' ? t('login.usernameHint') : '');
  }, [usernameProblem, t]);

  const required = requiredDocuments(state.documents);
  const readerDocument = state.readerSlug ? state.documents.find((doc) => doc.slug === state.readerSlug) : undefined;

  async function submit(e: FormEvent<HTMLFormElement>) {
    e.preventDefault();
    const current = stateRef.current;
    if (current.submitting) return;
    const issues = validateLoginForm(current.mode, current.values);
    if (issues.length > 0) {
      const input = fieldRefs.current[issues[0].field];
      if (input) {
        input.focus();
        input.reportValidity();
      }
      return;
    }
    let acceptedLegalDocuments: { slug: string; version: string }[] = [];
    if (current.mode === 'register') {
      const gate = registrationGate(current.documents, current.catalogLoading, current.accepted);
      if (gate.kind === 'loading') {
        dispatch({ type: 'formError', message: t('login.error.legalLoadingRetry') });
        return;
      }
      if (gate.kind === 'missingAcceptance') {
        dispatch({ type: 'formError', message: t('login.error.legalAcceptanceRequired') });
        return;
      }
      acceptedLegalDocuments = gate.acceptedLegalDocuments;
    }
    dispatch({ type: 'submitStarted' });
    try {
      const v = current.values;
      const session =
        current.mode === 'login'
          ? await authApi.login(v.identifier, v.password)
          : await authApi.register({
              username: v.username,
              displayName: v.displayName.trim() || undefined,
              email: v.email.trim(),
              password: v.password,
              acceptedLegalDocuments,
            });
      if (mounted.current) dispatch({ type: 'submitFinished', error: null });
      useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
    } catch (err) {
      if (mounted.current) dispatch({ type: 'submitFinished', error: describeError(err, 'login.error.generic') });
    }
  }

  function field(name: LoginField, label: string, input: ReactNode, below?: ReactNode) {
    return (
      <div className="field">
        <label className="field-label" htmlFor={`${ids}-${name}`}>
          {label}
        </label>
        {input}
        {below}
      </div>
    );
  }

  const inputProps = (name: LoginField) => ({
    id: `${ids}-${name}`,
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
      <section className="login-hero" aria-labelledby={`${ids}-product`}>
        <div className="login-brand">
          <BrandMark large />
          <div>
            <p className="kicker">{t('login.hero.product')}</p>
            <p className="login-product" id={`${ids}-product`}>
              Vesmaro
            </p>
          </div>
        </div>
        <h1 className="login-hero-title">{t('login.hero.title')}</h1>
        <p className="login-hero-body">{t('login.hero.body')}</p>
        <ol className="login-features">
          {FEATURES.map(([number, key]) => (
            <li key={key} className="login-feature">
              <span className="login-feature-number" aria-hidden="true">
                {number}
              </span>
              <div>
                <h2 className="login-feature-title">{t(`login.hero.feature.${key}.title`)}</h2>
                <p className="login-feature-body">{t(`login.hero.feature.${key}.body`)}</p>
              </div>
            </li>
          ))}
        </ol>
      </section>

      <section className="login-card glass panel" aria-labelledby={`${ids}-title`}>
        <div className="login-card-head">
          <span className="pill">{isRegister ? t('login.mode.register') : t('login.mode.welcomeBack')}</span>
          <span className="login-version mono">v{appVersion()}</span>
        </div>
        <h2 className="login-title" id={`${ids}-title`}>
          {isRegister ? t('login.title.register') : t('login.title.login')}
        </h2>
        <p className="login-subtitle">{isRegister ? t('login.subtitle.register') : t('login.subtitle.login')}</p>

        <form className="login-form" noValidate onSubmit={submit} aria-busy={state.submitting}>
          {isRegister ? (
            <>
              {field(
                'username',
                t('login.field.username'),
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
                />,
                <p
                  id={`${ids}-username-hint`}
                  className={usernameProblem === 'pattern' ? 'field-error' : 'field-hint'}
                >
                  {t('login.usernameHint')}
                </p>,
              )}
              {field(
                'displayName',
                t('login.field.displayName'),
                <input
                  {...inputProps('displayName')}
                  type="text"
                  maxLength={DISPLAY_NAME_MAX_LENGTH}
                  placeholder={t('login.placeholder.displayName')}
                  autoComplete="nickname"
                />,
              )}
              {field(
                'email',
                t('login.field.email'),
                <input
                  {...inputProps('email')}
                  type="email"
                  required
                  placeholder={t('login.placeholder.email')}
                  autoCapitalize="none"
                  spellCheck={false}
                  autoComplete="email"
                />,
              )}
            </>
          ) : (
            field(
              'identifier',
              t('login.field.identifier'),
              <input
                {...inputProps('identifier')}
                type="text"
                required
                placeholder={t('login.placeholder.identifier')}
                autoCapitalize="none"
                autoCorrect="off"
                spellCheck={false}
                autoComplete="username"
              />,
            )
          )}
          {field(
            'password',
            t('login.field.password'),
            <input
              {...inputProps('password')}
              type="password"
              required
              minLength={PASSWORD_MIN_LENGTH}
              placeholder={isRegister ? t('login.placeholder.passwordRegister') : t('login.placeholder.passwordLogin')}
              autoComplete={isRegister ? 'new-password' : 'current-password'}
            />,
          )}

          {isRegister ? (
            <fieldset className="legal-panel" aria-describedby={`${ids}-legal-subtitle`}>
              <legend className="legal-title">{t('login.legal.title')}</legend>
              <p className="legal-subtitle" id={`${ids}-legal-subtitle`}>
                {t('login.legal.subtitle')}
              </p>
              {state.catalogLoading ? (
                <div className="legal-loading" role="status">
                  <div className="progress-indeterminate" aria-hidden="true" />
                  <span>{t('login.legal.loading')}</span>
                </div>
              ) : null}
              {required.length > 0 ? (
                <ul className="legal-list">
                  {required.map((doc) => {
                    const checkboxId = `${ids}-legal-${doc.slug}`;
                    return (
                      <li key={doc.slug} className="legal-item">
                        <input
                          id={checkboxId}
                          type="checkbox"
                          className="checkbox"
                          checked={isAccepted(state.accepted, doc)}
                          onChange={(e) => dispatch({ type: 'toggleDocument', document: doc, ticked: e.target.checked })}
                          aria-describedby={`${checkboxId}-summary`}
                        />
                        <div className="legal-item-text">
                          <label htmlFor={checkboxId} className="legal-item-title">
                            {doc.title}
                          </label>
                          <p className="legal-item-summary" id={`${checkboxId}-summary`}>
                            {doc.summary}
                          </p>
                          <p className="legal-version">
                            {t('login.legal.version', { value: formatDate(doc.updatedAt, undefined, locale) })}
                          </p>
                        </div>
                        <button
                          type="button"
                          className="btn btn-ghost is-compact legal-open"
                          onClick={() => dispatch({ type: 'openReader', slug: doc.slug })}
                        >
                          {t('login.legal.open')}
                        </button>
                      </li>
                    );
                  })}
                </ul>
              ) : null}
              {state.catalogError ? (
                <p className="field-error" role="alert">
                  {state.catalogError}
                </p>
              ) : null}
            </fieldset>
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
