import { describe, expect, it } from 'vitest';
import { catalogDocuments, isAccepted, registrationGate, requiredDocuments, setAccepted } from './agreements';
import type { LegalDocument } from '../../core/api';
import { initialLoginForm, loginFormReducer, needsCatalog, type LoginFormAction, type LoginFormState } from './loginForm';

function doc(slug: string, version: string, required = true): LegalDocument {
  return {
    slug,
    version,
    title: slug,
    summary: '',
    eyebrow: '',
    updatedAt: '2026-01-01',
    requiredForRegistration: required,
    sections: [],
  };
}

const terms = doc('terms', 'v1');
const privacy = doc('privacy', 'v3');
const newsletter = doc('newsletter', 'v1', false);

describe('agreements', () => {
  it('lists only documents required for registration', () => {
    expect(requiredDocuments([terms, newsletter, privacy]).map((d) => d.slug)).toEqual(['terms', 'privacy']);
  });

  it('records the version on tick and forgets it on untick', () => {
    const ticked = setAccepted({}, terms, true);
    expect(ticked).toEqual({ terms: 'v1' });
    expect(isAccepted(ticked, terms)).toBe(true);
    const unticked = setAccepted(ticked, terms, false);
    expect(unticked).toEqual({});
    expect(ticked).toEqual({ terms: 'v1' });
  });

  it('counts a document re-versioned after ticking as unticked', () => {
    const accepted = setAccepted({}, terms, true);
    expect(isAccepted(accepted, { ...terms, version: 'v2' })).toBe(false);
  });

  it('ignores inherited names used as slugs', () => {
    expect(isAccepted({}, doc('constructor', 'function Object() { [native code] }'))).toBe(false);
  });

  it.each<[string, LegalDocument[], boolean, Record<string, string>, string]>([
    ['still loading', [terms, privacy], true, { terms: 'v1', privacy: 'v3' }, 'loading'],
    ['no required document known', [newsletter], false, {}, 'loading'],
    ['nothing known at all', [], false, {}, 'loading'],
    ['one untouched', [terms, privacy], false, { terms: 'v1' }, 'missingAcceptance'],
    ['one ticked at an old version', [terms, privacy], false, { terms: 'v1', privacy: 'v2' }, 'missingAcceptance'],
    ['all ticked, optional untouched', [terms, newsletter, privacy], false, { terms: 'v1', privacy: 'v3' }, 'ready'],
  ])('gate: %s', (_name, documents, loading, accepted, expected) => {
    expect(registrationGate(documents, loading, accepted).kind).toBe(expected);
  });

  it('sends one entry per required document at its current version', () => {
    const unflagged = { ...doc('cookies', 'v1'), requiredForRegistration: undefined as unknown as boolean };
    const gate = registrationGate([terms, newsletter, privacy, unflagged], false, {
      terms: 'v1',
      privacy: 'v3',
      newsletter: 'v1',
      cookies: 'v1',
    });
    expect(gate).toEqual({
      kind: 'ready',
      acceptedLegalDocuments: [
        { slug: 'terms', version: 'v1' },
        { slug: 'privacy', version: 'v3' },
      ],
    });
  });

  it.each([
    ['a document list', { documents: [terms, { slug: 1 }, null] }, ['terms']],
    ['no list', { documents: 'x' }, []],
    ['nothing', null, []],
  ])('reads the catalogue answer: %s', (_name, answer, slugs) => {
    expect(catalogDocuments(answer).map((d) => d.slug)).toEqual(slugs);
  });
});

function run(state: LoginFormState, ...actions: LoginFormAction[]): LoginFormState {
  return actions.reduce(loginFormReducer, state);
}

describe('login form state', () => {
  it('lower-cases the user name as typed and nothing else', () => {
    const state = run(
      initialLoginForm('register'),
      { type: 'setField', field: 'username', value: 'Alex' },
      { type: 'setField', field: 'displayName', value: 'Alex K' },
    );
    expect(state.values.username).toBe('alex');
    expect(state.values.displayName).toBe('Alex K');
  });

  it.each([
    ['e-mail first', { email: 'a@b.co', username: 'alex', identifier: '' }, 'a@b.co'],
    ['username when no e-mail', { email: '', username: 'alex', identifier: '' }, 'alex'],
    ['typed identifier kept', { email: 'a@b.co', username: 'alex', identifier: 'me' }, 'me'],
  ])('switching mode fills an empty identifier: %s', (_name, values, expected) => {
    let state = initialLoginForm('register');
    for (const [field, value] of Object.entries(values)) {
      state = loginFormReducer(state, { type: 'setField', field: field as 'email', value });
    }
    expect(run(state, { type: 'switchMode' }).values.identifier).toBe(expected);
  });

  it('switching mode clears the errors, the reader and the ticks but keeps the catalogue', () => {
    const state = run(
      initialLoginForm('register'),
      { type: 'catalogLoaded', documents: [terms] },
      { type: 'toggleDocument', document: terms, ticked: true },
      { type: 'openReader', slug: 'terms' },
      { type: 'formError', message: 'bad' },
      { type: 'switchMode' },
    );
    expect(state).toMatchObject({ mode: 'login', formError: null, readerSlug: null, accepted: {}, catalogError: null });
    expect(state.documents).toEqual([terms]);
  });

  it('asks for the catalogue again after a failed load once register mode shows again', () => {
    let state = run(initialLoginForm('register'));
    expect(needsCatalog(state)).toBe(true);
    state = run(state, { type: 'catalogRequested' });
    expect(needsCatalog(state)).toBe(false);
    state = run(state, { type: 'catalogFailed', message: 'Agreements could not be loaded.' });
    expect(state.catalogError).toBe('Agreements could not be loaded.');
    state = run(state, { type: 'switchMode' });
    expect(needsCatalog(state)).toBe(false);
    state = run(state, { type: 'switchMode' });
    expect(needsCatalog(state)).toBe(true);
    state = run(state, { type: 'catalogRequested' }, { type: 'catalogLoaded', documents: [terms] });
    expect(needsCatalog(run(state, { type: 'switchMode' }, { type: 'switchMode' }))).toBe(false);
  });

  it('clears the form error when a submit starts and sets the outcome when it ends', () => {
    const started = run(initialLoginForm(), { type: 'formError', message: 'old' }, { type: 'submitStarted' });
    expect(started).toMatchObject({ submitting: true, formError: null });
    expect(run(started, { type: 'submitFinished', error: 'wrong' })).toMatchObject({ submitting: false, formError: 'wrong' });
  });
});
