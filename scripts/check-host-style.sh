#!/usr/bin/env bash
# Checks the host's C++ against .clang-format (layout) and .clang-tidy (the one naming dialect).
# The whole tree takes clang-tidy ten minutes on two cores, so by default only the files this branch
# changes are read: everything since the merge base with main (on main itself: the last commit), plus
# uncommitted and new files. A header counts through the sources that include it. Files already found
# clean in the same state are not read again (cache in the build folder).
#   scripts/check-host-style.sh [--all] [FILE ...]
# Prints one line per finding and, last, "style: N passed, M failed" (N, M: files).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VESMARO_BUILD_DIR:-$root/build}"
cd "$root"

all=0; given=()
for a in "$@"; do
  if [[ "$a" == --all ]]; then all=1; else given+=("$a"); fi
done

is_host_cxx() { [[ "$1" =~ ^(src|tests/host|tests/platform)/.*\.(cpp|h)$ && -f "$1" ]]; }

if ((${#given[@]})); then
  files=("${given[@]}")
elif ((all)); then
  mapfile -t files < <(git ls-files -co --exclude-standard src tests/host tests/platform)
else
  base=""
  if git rev-parse -q --verify main >/dev/null; then base="$(git merge-base HEAD main)"; fi
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then base="$(git rev-parse -q --verify HEAD~1 || true)"; fi
  mapfile -t files < <({
    [[ -n "$base" ]] && git diff --name-only --diff-filter=d "$base" -- src tests/host tests/platform
    git ls-files -o --exclude-standard src tests/host tests/platform
  } | sort -u)
fi
cxx=()
for f in "${files[@]}"; do is_host_cxx "$f" && cxx+=("$f"); done

passed=0; failed=0
cache="$build/style-cache"
mkdir -p "$cache"
config_hash="$(cat .clang-format .clang-tidy | sha256sum | cut -c1-16)"
headers_hash="$(git ls-files -co --exclude-standard 'src/*.h' 'tests/*.h' | sort | xargs cat | sha256sum | cut -c1-16)"

# Naming: clang-tidy reads sources; a changed header is read through the sources that include it.
tidy_sources=()
for f in "${cxx[@]}"; do
  case "$f" in
    *.cpp) tidy_sources+=("$f") ;;
    src/*.h)
      while IFS= read -r includer; do tidy_sources+=("$includer"); done \
        < <(grep -rlF "#include \"${f#src/}\"" src --include='*.cpp' | head -n 3) ;;
    tests/*.h)
      while IFS= read -r includer; do tidy_sources+=("$includer"); done \
        < <(grep -rlF "#include \"$(basename "$f")\"" "$(dirname "$f")" --include='*.cpp' | head -n 3) ;;
  esac
done
mapfile -t tidy_sources < <(printf '%s\n' "${tidy_sources[@]}" | grep . | sort -u)

for f in "${cxx[@]}"; do
  key="$cache/format-$(echo "$f" | tr '/' '_')-$(cat "$f" | sha256sum | cut -c1-16)-$config_hash"
  [[ -f "$key" ]] && { passed=$((passed + 1)); continue; }
  if out=$(clang-format --dry-run --Werror "$f" 2>&1); then
    touch "$key"; passed=$((passed + 1))
  else
    echo "$f: layout differs from .clang-format (clang-format -i $f)"; echo "$out" | head -n 6
    failed=$((failed + 1))
  fi
done

if ((${#tidy_sources[@]})) && [[ ! -f "$build/compile_commands.json" ]]; then
  echo "style: no $build/compile_commands.json; build first"; failed=$((failed + 1)); tidy_sources=()
fi
pending=()
for f in "${tidy_sources[@]}"; do
  key="$cache/naming-$(echo "$f" | tr '/' '_')-$(cat "$f" | sha256sum | cut -c1-16)-$headers_hash-$config_hash"
  if [[ -f "$key" ]]; then passed=$((passed + 1)); else pending+=("$f"); fi
done
if ((${#pending[@]})); then
  results="$(mktemp -d)"
  printf '%s\n' "${pending[@]}" | xargs -P "$(nproc)" -I{} sh -c \
    'clang-tidy -p "$1" --quiet "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1; echo $? >"$3/$(echo "$2" | tr / _).rc"' \
    _ "$build" {} "$results"
  for f in "${pending[@]}"; do
    name="$(echo "$f" | tr '/' '_')"
    if [[ "$(cat "$results/$name.rc")" == 0 ]]; then
      touch "$cache/naming-$name-$(cat "$f" | sha256sum | cut -c1-16)-$headers_hash-$config_hash"
      passed=$((passed + 1))
    else
      grep -E '^/.*(warning|error):' "$results/$name.log" | sed "s#^$root/##" | sort -u
      failed=$((failed + 1))
    fi
  done
  rm -rf "$results"
fi
echo "style: $passed passed, $failed failed"
((failed == 0))
