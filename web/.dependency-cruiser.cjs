// Which part of the front end may import which. Run by `npm run check:boundaries` (and by ./test):
//
//   core        session, REST, realtime, stores, presence, i18n, preferences: imports none of the others
//   ui/common   widgets shared by every view (dialog, brand mark): imports only core
//   desktop     host adapters and the few host-feature views: core, ui/common
//   voice       voice store, engine and views: core, ui/common, desktop
//   ui          every other view, and the start-up module ui/start.ts: anything above
//
// Stores live outside web/ui: views reach them through core (or voice and desktop for their own).
// Only main.tsx (and tests) import the start-up module. Type-only imports follow the same directions; cycles
// are forbidden where every link is a value import.

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: 'core-stays-inner',
      comment: 'web/core builds on nothing of the views, the voice part or the host adapters.',
      severity: 'error',
      from: { path: '^core/' },
      to: { path: '^(ui|voice|desktop)/' },
    },
    {
      name: 'common-widgets-use-only-core',
      comment: 'ui/common holds widgets that desktop and voice views share; they import core and each other only.',
      severity: 'error',
      from: { path: '^ui/common/' },
      to: { path: '^(ui|voice|desktop)/', pathNot: '^ui/common/' },
    },
    {
      name: 'desktop-below-views',
      comment: 'Host adapters and host-feature views use core and the shared widgets, never other views or voice.',
      severity: 'error',
      from: { path: '^desktop/' },
      to: { path: '^(ui|voice)/', pathNot: '^ui/common/' },
    },
    {
      name: 'voice-below-views',
      comment: 'The voice part uses core, the shared widgets and the host adapters; the shell places its views.',
      severity: 'error',
      from: { path: '^voice/' },
      to: { path: '^ui/', pathNot: '^ui/common/' },
    },
    {
      name: 'stores-outside-views',
      comment: 'Views reach stores through web/core; a store is never defined inside web/ui.',
      severity: 'error',
      from: { path: '^ui/' },
      to: { path: 'node_modules/zustand/' },
    },
    {
      name: 'one-start-up-module',
      comment: 'ui/start.ts wires the app; only the entry module (and tests) import it.',
      severity: 'error',
      from: { pathNot: '^main\\.tsx$|\\.test\\.tsx?$' },
      to: { path: '^ui/start\\.ts$' },
    },
    {
      name: 'no-value-cycles',
      comment: 'No circle of value imports between modules.',
      severity: 'error',
      from: {},
      to: {
        circular: true,
        dependencyTypesNot: ['type-only'],
        viaOnly: { dependencyTypesNot: ['type-only'] },
      },
    },
    {
      name: 'shipped-code-without-test-helpers',
      comment: 'Test files and test helpers (testing/ folders) are imported by tests only.',
      severity: 'error',
      from: { pathNot: '(\\.test\\.tsx?$|/testing/)' },
      to: { path: '(\\.test\\.tsx?$|/testing/)' },
    },
    {
      name: 'resolvable',
      comment: 'Every import resolves to a file or a package.',
      severity: 'error',
      from: {},
      to: { couldNotResolve: true },
    },
    {
      name: 'declared-packages',
      comment: 'Packages are declared in web/package.json.',
      severity: 'error',
      from: {},
      to: { dependencyTypes: ['npm-no-pkg', 'npm-unknown'] },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(dist|node_modules)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
  },
};
