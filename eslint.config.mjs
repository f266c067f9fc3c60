// The TypeScript linter of the front end, the local service, the scenarios and the benchmarks
// (scripts/lint-web.sh runs it, the `lint` suite of ./test too). A modest rule set: the React hooks rules and
// the rules that catch real faults, not matters of taste; the layout is Prettier's (.prettierrc.json).
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const SOURCES = ['web/**/*.{ts,tsx}', 'devservice/**/*.ts', 'tests/e2e/**/*.ts', 'bench/**/*.{mts,mjs}'];

/** Faults the recommended JavaScript rules find, less those TypeScript already reports. */
const REAL_FAULTS = {
  'no-cond-assign': 'error',
  'no-constant-binary-expression': 'error',
  'no-constant-condition': ['error', { checkLoops: false }],
  'no-debugger': 'error',
  'no-dupe-else-if': 'error',
  'no-duplicate-case': 'error',
  'no-empty-pattern': 'error',
  'no-fallthrough': 'error',
  'no-loss-of-precision': 'error',
  'no-self-assign': 'error',
  'no-self-compare': 'error',
  'no-sparse-arrays': 'error',
  'no-template-curly-in-string': 'error',
  'no-unsafe-finally': 'error',
  'no-unsafe-optional-chaining': 'error',
  'no-useless-backreference': 'error',
  'use-isnan': 'error',
  'valid-typeof': 'error',
  'no-async-promise-executor': 'error',
  'require-yield': 'error',
  '@typescript-eslint/no-unused-vars': ['warn', { args: 'none', ignoreRestSiblings: true, caughtErrors: 'none' }],
  '@typescript-eslint/no-misused-new': 'error',
  '@typescript-eslint/no-unsafe-declaration-merging': 'error',
  '@typescript-eslint/no-duplicate-enum-values': 'error',
  '@typescript-eslint/prefer-as-const': 'error',
};

export default tseslint.config(
  { ignores: ['**/node_modules/**', '**/dist/**', 'build*/**', 'test-output/**', 'web/public/**', '**/*.d.ts'] },
  {
    files: SOURCES,
    languageOptions: {
      parser: tseslint.parser,
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { '@typescript-eslint': tseslint.plugin },
    rules: { ...REAL_FAULTS, 'no-unused-private-class-members': js.configs.recommended.rules['no-unused-private-class-members'] ?? 'error' },
  },
  {
    files: ['web/**/*.tsx', 'web/**/*.ts'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
    },
  },
  {
    // Test helpers named use… (useLocalService) are vitest set-ups, not React hooks.
    files: ['**/*.test.{ts,tsx}', '**/testing/**'],
    rules: { 'react-hooks/rules-of-hooks': 'off' },
  },
  {
    // No state that outlives a view in web/ui: stores and session caches belong in web/core (the start-up
    // module, which wires the app once, keeps its handles).
    files: ['web/ui/**/*.{ts,tsx}'],
    ignores: ['web/ui/start.ts', '**/*.test.{ts,tsx}', '**/testing/**'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector: 'Program > VariableDeclaration[kind="let"]',
          message: 'A module-level variable in web/ui outlives the view: keep it in the component, or in a store in web/core with a reset.',
        },
        {
          selector: 'Program > VariableDeclaration > VariableDeclarator > NewExpression[callee.name=/^(Map|Set|WeakMap|WeakSet)$/][arguments.length=0]',
          message: 'A module-level collection in web/ui is a cache that outlives the view: move it to web/core with a reset.',
        },
      ],
    },
  },
);
