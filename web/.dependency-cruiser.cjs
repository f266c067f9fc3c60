// Which part of the front end may import which. Run by `npm run check:boundaries` (and by ./test):
//
//   core        session, REST, realtime, stores, presence, i18n, preferences: imports none of the others
//   widgets     widgets shared by every view (dialog, menu, avatar, brand mark): imports only core
//   desktop     host adapters and the few host-feature views: core, widgets
//   voice       voice store, engine and views: core, widgets, desktop
//   ui          every other view, and the start-up module ui/start.ts: anything above
//
// No state that outlives a view lives in web/ui: stores and session caches are in core (or voice and desktop
// for their own), each with a reset that sign-out runs.
// Only main.tsx (and tests) import the start-up module. Type-only imports follow the same directions, and
// there are no circles at all, of value or type-only imports.

/** A rule that forbids imports from the modules matching `from` to those matching `to`. */
function forbid(name, comment, from, to) {
  return { name, comment, severity: 'error', from, to };
}

const VIEWS_AND_ADAPTERS = '^(ui|voice|desktop|widgets)/';

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    forbid('core-stays-inner', 'web/core builds on nothing of the views, the voice part or the host adapters.', { path: '^core/' }, { path: VIEWS_AND_ADAPTERS }),
    forbid(
      'widgets-use-only-core',
      'web/widgets holds widgets that every view shares; they import core and each other only.',
      { path: '^widgets/' },
      { path: '^(ui|voice|desktop)/' },
    ),
    forbid(
      'desktop-below-views',
      'Host adapters and host-feature views use core and the shared widgets, never other views or voice.',
      { path: '^desktop/' },
      { path: '^(ui|voice)/' },
    ),
    forbid(
      'voice-below-views',
      'The voice part uses core, the shared widgets and the host adapters; the shell places its views.',
      { path: '^voice/' },
      { path: '^ui/' },
    ),
    forbid(
      'no-session-state-in-views',
      'No state that outlives a view lives in web/ui: stores and session caches are in web/core (or voice and desktop for their own), with a reset that sign-out runs. The store library is one sign; module-level variables are the other, which the linter (scripts/lint-web.sh) forbids in web/ui.',
      { path: '^ui/' },
      { path: 'node_modules/zustand/' },
    ),
    forbid(
      'one-start-up-module',
      'ui/start.ts wires the app; only the entry module (and tests) import it.',
      { pathNot: '^main\\.tsx$|\\.test\\.tsx?$' },
      { path: '^ui/start\\.ts$' },
    ),
    forbid('no-cycles', 'No circle of imports between modules, type-only imports included.', {}, { circular: true }),
    forbid(
      'shipped-code-without-test-helpers',
      'Test files and test helpers (testing/ folders) are imported by tests only.',
      { pathNot: '(\\.test\\.tsx?$|/testing/)' },
      { path: '(\\.test\\.tsx?$|/testing/)' },
    ),
    forbid('resolvable', 'Every import resolves to a file or a package.', {}, { couldNotResolve: true }),
    forbid('declared-packages', 'Packages are declared in web/package.json.', {}, { dependencyTypes: ['npm-no-pkg', 'npm-unknown'] }),
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(dist|node_modules)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { exportsFields: ['exports'], conditionNames: ['import', 'require', 'node', 'default', 'types'] },
  },
};
