import { useRef, type Dispatch, type FormEvent } from 'react';
import { describeError, type LegalDocumentRef } from '../../core/api';
import { useI18n } from '../../core/i18n';
import { registerAccount, signIn } from '../../core/session';
import { useMounted } from '../../widgets/useMounted';
import { registrationGate } from './agreements';
import { fieldIssueMessageKey, validateLoginForm, type LoginField } from './formRules';
import type { LoginFormAction, LoginFormState } from './loginForm';

/**
 * The submit handler of the login form. It checks the fields (the first broken one is focused and
 * reports itself) and, for registration, the agreements; then signs in or registers. The session
 * stores the answer and the root view moves on; a failure becomes the form error.
 */
export function useLoginSubmit(
  state: LoginFormState,
  dispatch: Dispatch<LoginFormAction>,
  fieldInput: (field: LoginField) => HTMLInputElement | null | undefined,
): (event: FormEvent<HTMLFormElement>) => Promise<void> {
  const { t } = useI18n();
  const stateRef = useRef(state);
  stateRef.current = state;
  const mounted = useMounted();

  return async (event) => {
    event.preventDefault();
    const current = stateRef.current;
    if (current.submitting) return;
    const issues = validateLoginForm(current.mode, current.values);
    if (issues.length > 0) {
      const input = fieldInput(issues[0].field);
      input?.focus();
      // The browser reports what its constraints catch; what they let through is reported under the form.
      const reported = input ? !input.reportValidity() : false;
      dispatch({ type: 'formError', message: reported ? null : t(fieldIssueMessageKey(issues[0])) });
      return;
    }
    let acceptedLegalDocuments: LegalDocumentRef[] = [];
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
      if (current.mode === 'login') {
        await signIn(v.identifier, v.password);
      } else {
        await registerAccount({
          username: v.username,
          displayName: v.displayName.trim() || undefined,
          email: v.email.trim(),
          password: v.password,
          acceptedLegalDocuments,
        });
      }
      if (mounted.current) dispatch({ type: 'submitFinished', error: null });
    } catch (err) {
      if (mounted.current) dispatch({ type: 'submitFinished', error: describeError(err, 'login.error.generic') });
    }
  };
}
