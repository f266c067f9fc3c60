// Field rules of the sign-in and registration form. The form also carries the matching
// constraint attributes, so a browser refuses to submit before these run; these functions
// are the guard that does not depend on the browser.

export const USERNAME_MIN_LENGTH = 3;
export const USERNAME_MAX_LENGTH = 32;
export const DISPLAY_NAME_MAX_LENGTH = 64;
export const PASSWORD_MIN_LENGTH = 8;

// Runs of lower-case letters and digits joined by single separators. Written without the
// optional separator inside the repeated group: that form accepts the same names but
// backtracks exponentially on a near-miss such as "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!".
export const USERNAME_PATTERN = '[a-z0-9]+(?:[._\\-][a-z0-9]+)*';
const usernameRe = new RegExp(`^(?:${USERNAME_PATTERN})$`);

// The address grammar browsers use for e-mail inputs.
const emailRe =
  /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;

export type FieldProblem = 'required' | 'tooShort' | 'tooLong' | 'pattern' | 'email';
export type LoginMode = 'login' | 'register';
export type LoginField = 'username' | 'displayName' | 'email' | 'identifier' | 'password';
export type LoginValues = Record<LoginField, string>;

export const FIELDS_BY_MODE: Record<LoginMode, LoginField[]> = {
  register: ['username', 'displayName', 'email', 'password'],
  login: ['identifier', 'password'],
};

/** The user name as it is kept while typing: lower case, nothing else changed. */
export function normalizeUsernameInput(value: string): string {
  return value.toLowerCase();
}

export function checkUsername(value: string): FieldProblem | null {
  if (value.length === 0) return 'required';
  if (value.length < USERNAME_MIN_LENGTH) return 'tooShort';
  if (value.length > USERNAME_MAX_LENGTH) return 'tooLong';
  return usernameRe.test(value) ? null : 'pattern';
}

export function checkDisplayName(value: string): FieldProblem | null {
  return value.length > DISPLAY_NAME_MAX_LENGTH ? 'tooLong' : null;
}

export function checkEmail(value: string): FieldProblem | null {
  if (value.trim().length === 0) return 'required';
  return emailRe.test(value.trim()) ? null : 'email';
}

export function checkIdentifier(value: string): FieldProblem | null {
  return value.trim().length === 0 ? 'required' : null;
}

export function checkPassword(value: string): FieldProblem | null {
  if (value.length === 0) return 'required';
  return value.length < PASSWORD_MIN_LENGTH ? 'tooShort' : null;
}

const checks: Record<LoginField, (value: string) => FieldProblem | null> = {
  username: checkUsername,
  displayName: checkDisplayName,
  email: checkEmail,
  identifier: checkIdentifier,
  password: checkPassword,
};

export interface FieldIssue {
  field: LoginField;
  problem: FieldProblem;
}

/** Problems of the fields shown in this mode, in field order. */
export function validateLoginForm(mode: LoginMode, values: LoginValues): FieldIssue[] {
  const issues: FieldIssue[] = [];
  for (const field of FIELDS_BY_MODE[mode]) {
    const problem = checks[field](values[field]);
    if (problem) issues.push({ field, problem });
  }
  return issues;
}

/**
 * The form error for a field whose problem the browser's own check does not see, such as a user name or
 * e-mail of spaces only (a required field that is not empty passes the browser).
 */
export function fieldIssueMessageKey(issue: FieldIssue): string {
  switch (issue.field) {
    case 'identifier':
      return 'errors.api.auth.credential_required';
    case 'email':
      return 'errors.api.auth.email_invalid';
    case 'username':
      return 'errors.api.auth.username_invalid';
    default:
      return 'login.error.generic';
  }
}
