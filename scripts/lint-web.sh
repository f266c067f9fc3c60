#!/usr/bin/env bash
# Lints the TypeScript of the front end, the local service, the scenarios and the benchmarks with ESLint
# (eslint.config.mjs: the React hooks rules and a few rules that catch real faults) and, when switched on,
# checks their layout with Prettier (.prettierrc.json).
# By default only the files this branch changes are read: everything since the merge base with main (on
# main itself: the last commit), plus uncommitted and new files.
#   scripts/lint-web.sh [--all] [--fix] [FILE ...]
# --all reads the whole tree; --fix lets ESLint (and Prettier, when the layout is checked) rewrite files.
# The layout check runs unless VESMARO_LINT_FORMAT=0.
# Prints one line per finding and, last, "lint: N passed, M failed" (N, M: files). Warnings do not fail.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

all=0; fix=0; given=()
for a in "$@"; do
  case "$a" in
    --all) all=1 ;;
    --fix) fix=1 ;;
    *) given+=("$a") ;;
  esac
done
format="${VESMARO_LINT_FORMAT:-1}"
dirs=(web devservice tests/e2e bench)

lintable() { [[ "$1" =~ ^(web|devservice|tests/e2e|bench)/.*\.(ts|tsx|mts|mjs)$ && ! "$1" =~ (^|/)(node_modules|dist)/ && ! "$1" =~ \.d\.ts$ && -f "$1" ]]; }

if ((${#given[@]})); then
  candidates=("${given[@]}")
elif ((all)); then
  mapfile -t candidates < <(git ls-files -co --exclude-standard "${dirs[@]}")
else
  base=""
  if git rev-parse -q --verify main >/dev/null; then base="$(git merge-base HEAD main)"; fi
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then base="$(git rev-parse -q --verify HEAD~1 || true)"; fi
  mapfile -t candidates < <({
    [[ -n "$base" ]] && git diff --name-only --diff-filter=d "$base" -- "${dirs[@]}"
    git diff --name-only --diff-filter=d HEAD -- "${dirs[@]}"
    git ls-files -o --exclude-standard "${dirs[@]}"
  } | sort -u)
fi
files=()
for f in "${candidates[@]}"; do lintable "$f" && files+=("$f"); done
if ((${#files[@]} == 0)); then echo "lint: 0 passed, 0 failed"; exit 0; fi

report="$(mktemp)"; trap 'rm -f "$report"' EXIT
eslint_args=(--no-warn-ignored --format json --output-file "$report")
((fix)) && eslint_args+=(--fix)
printf '%s\0' "${files[@]}" | xargs -0 npx --no-install eslint "${eslint_args[@]}" 2>"$report.err" >/dev/null
# Findings go to stderr as "file:line:column: kind: message [rule]"; the files with errors to stdout.
mapfile -t failing < <(node -e '
  const fs = require("fs");
  let results;
  try {
    results = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
  } catch {
    console.error("eslint did not run: " + fs.readFileSync(process.argv[1] + ".err", "utf8").trim());
    for (const name of process.argv.slice(3)) console.log(name);
    process.exit(0);
  }
  const root = process.argv[2] + "/";
  for (const file of results) {
    const name = file.filePath.startsWith(root) ? file.filePath.slice(root.length) : file.filePath;
    for (const m of file.messages) {
      const kind = m.severity === 2 ? "error" : "warning";
      console.error(`${name}:${m.line ?? 0}:${m.column ?? 0}: ${kind}: ${m.message} [${m.ruleId ?? "parse"}]`);
    }
    if (file.errorCount > 0 || file.fatalErrorCount > 0) console.log(name);
  }' "$report" "$root" "${files[@]}")
rm -f "$report.err"

if [[ "$format" == 1 ]]; then
  if ((fix)); then
    npx --no-install prettier --log-level warn --write "${files[@]}" >/dev/null
  else
    while IFS= read -r name; do
      [[ -n "$name" ]] || continue
      echo "$name: layout differs from Prettier's (scripts/lint-web.sh --fix rewrites it)" >&2
      failing+=("$name")
    done < <(npx --no-install prettier --list-different "${files[@]}" 2>/dev/null)
  fi
fi

failed=$(printf '%s\n' "${failing[@]}" | grep . | sort -u | wc -l)
echo "lint: $(( ${#files[@]} - failed )) passed, $failed failed"
((failed == 0))
