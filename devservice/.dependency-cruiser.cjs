// Which part of the local service may import which. Run by `scripts/run-suites.sh boundaries` (and ./test):
//
//   media     the voice media stand-in, a server of its own beneath everything: imports only itself
//   core      storage, tokens, HTTP plumbing: core, media
//   domain    the service's rules: core, domain, media
//   hub       the realtime hub: core, domain, hub, media
//   routes    the REST handlers: core, domain, media (a routes file never imports another, except the table)
//   control   the test control interface: core, domain, control, media
//   src/*.ts  the entry files (index, main, requests) wire the layers and may import anything
//
// No circles at all, also of type-only imports.

/** A rule that forbids imports from the modules matching `from` to those matching `to`. */
function forbid(name, comment, from, to) {
  return { name, comment, severity: 'error', from, to };
}

const LAYERS = {
  media: ['media'],
  core: ['core', 'media'],
  domain: ['core', 'domain', 'media'],
  hub: ['core', 'domain', 'hub', 'media'],
  routes: ['core', 'domain', 'routes', 'media'],
  control: ['core', 'domain', 'control', 'media'],
};

const layerRules = Object.entries(LAYERS).map(([layer, allowed]) =>
  forbid(
    `${layer}-imports-${allowed.join('-')}`,
    `src/${layer} builds on ${allowed.map((name) => `src/${name}`).join(', ')} only.`,
    { path: `^src/${layer}/` },
    { path: '^src/', pathNot: `^src/(${allowed.join('|')})/` },
  ),
);

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    ...layerRules,
    forbid(
      'only-entry-files-at-the-top',
      'The files at the top of src/ are the entry files; everything else belongs to a layer.',
      { path: '^src/[^/]+\\.ts$', pathNot: '^src/(index|main|requests)\\.ts$' },
      {},
    ),
    forbid(
      'routes-files-stand-alone',
      'A routes file never imports another; only the table of tables (routes/index.ts) gathers them.',
      { path: '^src/routes/', pathNot: '^src/routes/index\\.ts$' },
      { path: '^src/routes/' },
    ),
    forbid('no-cycles', 'No circle of imports between modules, type-only imports included.', {}, { circular: true }),
    forbid('resolvable', 'Every import resolves to a file or a package.', {}, { couldNotResolve: true }),
    forbid('declared-packages', 'Packages are declared in devservice/package.json.', {}, { dependencyTypes: ['npm-no-pkg', 'npm-unknown'] }),
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '(^|/)node_modules/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
  },
};
