import type { LegalDocument } from '../../core/api';
import { setAccepted, type AcceptedVersions } from './agreements';
import { normalizeUsernameInput, type LoginField, type LoginMode, type LoginValues } from './formRules';

export interface LoginFormState {
  mode: LoginMode;
  values: LoginValues;
  formError: string | null;
  submitting: boolean;
  documents: LegalDocument[];
  catalogLoading: boolean;
  catalogError: string | null;
  accepted: AcceptedVersions;
  readerSlug: string | null;
}

export type LoginFormAction =
  | { type: 'setField'; field: LoginField; value: string }
  | { type: 'switchMode' }
  | { type: 'catalogRequested' }
  | { type: 'catalogLoaded'; documents: LegalDocument[] }
  | { type: 'catalogFailed'; message: string }
  | { type: 'toggleDocument'; document: LegalDocument; ticked: boolean }
  | { type: 'openReader'; slug: string }
  | { type: 'closeReader' }
  | { type: 'formError'; message: string | null }
  | { type: 'submitStarted' }
  | { type: 'submitFinished'; error: string | null };

export function initialLoginForm(mode: LoginMode = 'login'): LoginFormState {
  return {
    mode,
    values: { username: '', displayName: '', email: '', identifier: '', password: '' },
    formError: null,
    submitting: false,
    documents: [],
    catalogLoading: false,
    catalogError: null,
    accepted: {},
    readerSlug: null,
  };
}

/** The catalogue is asked for whenever register mode shows without any document loaded yet. */
export function needsCatalog(state: LoginFormState): boolean {
  return state.mode === 'register' && state.documents.length === 0 && !state.catalogLoading;
}

export function loginFormReducer(state: LoginFormState, action: LoginFormAction): LoginFormState {
  switch (action.type) {
    case 'setField': {
      const value = action.field === 'username' ? normalizeUsernameInput(action.value) : action.value;
      return { ...state, values: { ...state.values, [action.field]: value } };
    }
    case 'switchMode': {
      const { values } = state;
      const identifier = values.identifier.trim() ? values.identifier : values.email.trim() ? values.email : values.username;
      return {
        ...state,
        mode: state.mode === 'login' ? 'register' : 'login',
        values: { ...values, identifier },
        formError: null,
        catalogError: null,
        readerSlug: null,
        accepted: {},
      };
    }
    case 'catalogRequested':
      return { ...state, catalogLoading: true, catalogError: null };
    case 'catalogLoaded':
      return { ...state, catalogLoading: false, documents: action.documents };
    case 'catalogFailed':
      return { ...state, catalogLoading: false, catalogError: action.message };
    case 'toggleDocument':
      return { ...state, accepted: setAccepted(state.accepted, action.document, action.ticked) };
    case 'openReader':
      return { ...state, readerSlug: action.slug };
    case 'closeReader':
      return { ...state, readerSlug: null };
    case 'formError':
      return { ...state, formError: action.message };
    case 'submitStarted':
      return { ...state, submitting: true, formError: null };
    case 'submitFinished':
      return { ...state, submitting: false, formError: action.error };
  }
}
