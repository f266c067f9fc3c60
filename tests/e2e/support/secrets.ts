// Output of the apps and pages under test goes into failures and logs; the tokens and signed addresses in it do not.

/** Bearer tokens and signed parameters taken out of output that goes into a test's failure. */
export function withoutSecrets(text: string): string {
  return text
    .replace(/(Bearer\s+)[\w.~+/=-]+/gi, '$1[hidden]')
    .replace(/((?:token|signature|sig|secret|password)["']?\s*[=:]\s*["']?)[^\s&"',;]+/gi, '$1[hidden]');
}
