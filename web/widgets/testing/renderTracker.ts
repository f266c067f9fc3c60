// Which components a React commit rendered, seen from outside the views: the tracker stands in for the
// developer tools' hook (the one place React reports every commit), so the views carry nothing for the
// tests. It must be installed before react-dom is first loaded: from `vi.hoisted` at the top of a test file.
//
//   const renders = await vi.hoisted(async () => (await import('../../widgets/testing/renderTracker')).installRenderTracker());
//
// `renders.start(name)` then records, for every component rendered in a commit, `name(componentName, props)`
// (when that returns null the render is not recorded); `renders.drawn()` lists what was recorded since.

type Props = Record<string, unknown>;

interface Fiber {
  tag: number;
  type: unknown;
  flags: number;
  memoizedProps: unknown;
  child: Fiber | null;
  sibling: Fiber | null;
  alternate: Fiber | null;
}

// React's fiber kinds that run a component's code, and its flag for "this fiber ran its render".
const FUNCTION_COMPONENT = 0;
const CLASS_COMPONENT = 1;
const FORWARD_REF = 11;
const SIMPLE_MEMO_COMPONENT = 15;
const PERFORMED_WORK = 1;

export interface RenderTracker {
  start(name: (component: string, props: Props) => string | null): void;
  stop(): void;
  /** The names recorded since `start` or the last `clear`, each once, sorted. */
  drawn(): string[];
  clear(): void;
}

function componentName(fiber: Fiber): string | null {
  const type = fiber.tag === FORWARD_REF ? (fiber.type as { render?: unknown } | null)?.render : fiber.type;
  if (typeof type !== 'function') return null;
  const named = type as { displayName?: string; name?: string };
  return named.displayName ?? named.name ?? null;
}

export function installRenderTracker(): RenderTracker {
  const globals = globalThis as { __REACT_DEVTOOLS_GLOBAL_HOOK__?: unknown };
  if (globals.__REACT_DEVTOOLS_GLOBAL_HOOK__) throw new Error('a React developer tools hook is already installed');
  let naming: ((component: string, props: Props) => string | null) | null = null;
  const recorded = new Set<string>();

  const note = (fiber: Fiber) => {
    if (!naming) return;
    if (![FUNCTION_COMPONENT, CLASS_COMPONENT, FORWARD_REF, SIMPLE_MEMO_COMPONENT].includes(fiber.tag)) return;
    const previous = fiber.alternate;
    if (previous && (fiber.flags & PERFORMED_WORK) === 0) return;
    const component = componentName(fiber);
    const name = component ? naming(component, (fiber.memoizedProps ?? {}) as Props) : null;
    if (name !== null) recorded.add(name);
  };

  // A subtree React skipped in this commit keeps the children of its previous version: nothing below
  // rendered (their flags are left from an older commit and mean nothing now).
  const visit = (fiber: Fiber) => {
    note(fiber);
    if (fiber.alternate && fiber.child === fiber.alternate.child) return;
    for (let child = fiber.child; child; child = child.sibling) visit(child);
  };

  globals.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    onCommitFiberRoot: (_renderer: number, root: { current: Fiber }) => {
      if (naming) visit(root.current);
    },
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onScheduleFiberRoot: () => {},
  };

  return {
    start(name) {
      naming = name;
      recorded.clear();
    },
    stop() {
      naming = null;
      recorded.clear();
    },
    drawn: () => [...recorded].sort(),
    clear: () => recorded.clear(),
  };
}
