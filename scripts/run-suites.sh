#!/usr/bin/env bash
# Runs the test suites and prints one line "N passed, N failed" that sums them all.
# Usage: scripts/run-suites.sh [suite ...]   (default: every suite)
#        scripts/run-suites.sh --outer-network [suite ...]   (skip the loopback-only namespace)
#
# The suites run inside a network namespace of their own that has only loopback (`unshare --net`, as
# root; as another user inside a user namespace too, mapped back to that user), so whatever tries to
# reach beyond 127.0.0.1 fails in the test that made it instead of leaving the machine. Everything the
# suites use (Xvfb, D-Bus sessions, PulseAudio, the keyring, browsers, the local service) is started
# inside: abstract unix sockets belong to the network namespace. /tmp/.X11-unix and the /tmp/.XN-lock
# files do not, so the harness picks X display numbers by their lock file (tests/e2e/desktop/launch.ts),
# never by the abstract socket alone. Where the machine refuses a namespace the suites run as before, with
# a line saying so.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ "${1:-}" == --outer-network ]]; then
  shift
elif [[ "${VESMARO_LOOPBACK_ONLY:-}" != 1 ]]; then
  # Brings lo up, then runs this script again inside; VESMARO_LOOPBACK_ONLY=1 tells the tests where they are.
  inner='ip link set lo up && VESMARO_LOOPBACK_ONLY=1 exec "$@"'
  if [[ $(id -u) -eq 0 ]]; then
    enter=(unshare --net -- bash -c "$inner" bash)
  else
    # A user namespace gives the right to make the network one; the inner one maps back to this user.
    enter=(unshare --user --map-root-user --net -- bash -c \
      "$inner" bash unshare --user --map-user="$(id -u)" --map-group="$(id -g)" --)
  fi
  if why=$("${enter[@]}" true 2>&1); then
    echo "[run-suites] inside a network namespace with loopback only"
    exec "${enter[@]}" "$0" "$@"
  fi
  echo "[run-suites] no loopback-only network namespace here (${why:-unshare refused}): the suites run with the machine's network" >&2
fi
build="${VESMARO_BUILD_DIR:-$root/build}"
out="$root/test-output"
mkdir -p "$out"
total_pass=0; total_fail=0; summary=()

record() { # name passed failed
  total_pass=$((total_pass + $2)); total_fail=$((total_fail + $3))
  summary+=("$(printf '%-16s %4d passed, %d failed' "$1" "$2" "$3")")
}

vitest_counts() { # json file -> "passed failed"
  node -e '
    const fs = require("fs");
    try {
      const r = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
      // A file that failed without a failed case (a set-up hook that threw, a file that did not
      // load) counts as one failure: its cases show as skipped or not at all.
      const failedSuites = (r.testResults || []).filter(f => f.status === "failed" && !(f.assertionResults || []).some(a => a.status === "failed")).length;
      console.log(r.numPassedTests, r.numFailedTests + failedSuites);
    } catch { console.log(0, 1); }' "$1"
}

run_vitest() { # name dir config-args...
  local name="$1" dir="$2"; shift 2
  local json="$out/$name.json"
  rm -f "$json"
  echo "=== $name"
  # Passed cases are left out of the screen (the log keeps them), coloured or not.
  (cd "$dir" && npx vitest run "$@" --reporter=default --reporter=json --outputFile.json="$json") 2>&1 | tee "$out/$name.log" |
    grep -vE $'^[[:space:]]*(\e\\[[0-9;]*m)*[[:space:]]*✓'
  read -r p f < <(vitest_counts "$json")
  record "$name" "$p" "$f"
}

suite_host() {
  echo "=== host"
  if [[ ! -f "$build/CTestTestfile.cmake" ]]; then record host 0 1; return; fi
  local log="$out/host.log"
  (cd "$build" && ctest --output-on-failure --timeout 300 -j2) >"$log" 2>&1
  tail -n 25 "$log"
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [[ -z "$line" ]]; then
    if grep -q 'No tests were found' "$log"; then record host 0 0; else record host 0 1; fi
    return
  fi
  local failed all; failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")
  record host $((all - failed)) "$failed"
}

# A check whose log ends with "<name>: N passed, M failed": its other lines shown (40 at most), its counts recorded.
run_counted_check() {
  local name=$1 script=$2 log="$out/$1.log"
  echo "=== $name"
  "$script" >"$log" 2>&1
  grep -v "^$name:" "$log" | head -n 40
  local line; line=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed" "$log" | tail -1)
  if [[ -z "$line" ]]; then record "$name" 0 1; return; fi
  record "$name" "$(sed -E "s/$name: ([0-9]+) passed.*/\1/" <<<"$line")" "$(sed -E 's/.*, ([0-9]+) failed/\1/' <<<"$line")"
}

# The host's layout and naming (.clang-format, .clang-tidy) on the files this branch changes.
suite_style() { run_counted_check style "$root/scripts/check-host-style.sh"; }

# The TypeScript linter (eslint.config.mjs) and the layout (.prettierrc.json) on the files this
# branch changes; scripts/lint-web.sh --all reads the whole tree.
suite_lint() { run_counted_check lint "$root/scripts/lint-web.sh"; }

# The import directions of the front end (web/.dependency-cruiser.cjs) and of the local service
# (devservice/.dependency-cruiser.cjs): one check per rule.
suite_boundaries() {
  echo "=== boundaries"
  local p=0 f=0 part json log counts
  for part in web:. devservice:src; do
    local dir="${part%%:*}" target="${part#*:}"
    json="$out/boundaries-$dir.json"; log="$out/boundaries-$dir.log"
    rm -f "$json"
    (cd "$root/$dir" && npx depcruise --config .dependency-cruiser.cjs --output-type json --output-to "$json" "$target") >"$log" 2>&1
    (cd "$root/$dir" && npx depcruise-fmt --output-type err-long "$json") 2>&1 | tee -a "$log"
    counts=$(node -e '
      const fs = require("fs");
      try {
        const r = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
        const rules = r.summary.ruleSetUsed.forbidden.map((rule) => rule.name);
        const broken = new Set(r.summary.violations.map((v) => v.rule.name));
        console.log(rules.filter((name) => !broken.has(name)).length, broken.size);
      } catch { console.log(0, 1); }' "$json")
    p=$((p + ${counts% *})); f=$((f + ${counts#* }))
  done
  record boundaries "$p" "$f"
}

suite_types() {
  echo "=== types"
  local p=0 f=0 dir
  # The front end, the local service, and the scenarios and benchmarks that import both.
  for dir in web devservice tests/e2e bench; do
    if (cd "$root/$dir" && npx tsc --noEmit -p .) >"$out/types-${dir//\//-}.log" 2>&1; then
      p=$((p + 1))
    else
      f=$((f + 1)); echo "type errors in $dir:"; head -n 30 "$out/types-${dir//\//-}.log"
    fi
  done
  record types "$p" "$f"
}

suite_web() { run_vitest web "$root/web"; }
suite_devservice() { [[ -d "$root/devservice/src" ]] && run_vitest devservice "$root/devservice"; }
suite_e2e_browser() { [[ -f "$root/tests/e2e/vitest.browser.config.ts" ]] && run_vitest e2e-browser "$root/tests/e2e" --config vitest.browser.config.ts; }
suite_e2e_desktop() {
  [[ -f "$root/tests/e2e/vitest.desktop.config.ts" ]] || return 0
  # The self-update test takes the releases built in the background when that build succeeded; else it
  # builds them itself (and says why it could not).
  if [[ -n "$update_builds" ]] && wait "$update_builds"; then export VESMARO_E2E_UPDATE_BUILDS="$root/build-e2e-update"; fi
  run_vitest e2e-desktop "$root/tests/e2e" --config vitest.desktop.config.ts
}

# The Debian package (scripts/package-deb.sh, its release build in build-package) and its checks: lintian,
# desktop-file-validate, appstreamcli, the file list, and the unpacked executable started under Xvfb.
package_out="$out/package"
suite_package() {
  echo "=== package"
  if [[ -z "$package_build" ]] || ! wait "$package_build"; then
    echo "the package did not build (test-output/package-build.log):"; tail -n 30 "$out/package-build.log"
    record package 0 1
    return
  fi
  tail -n 2 "$out/package-build.log"
  VESMARO_PACKAGE_OUT="$package_out" run_vitest package "$root/tests/e2e" --config vitest.package.config.ts
}

suites=("$@")
((${#suites[@]})) || suites=(host style lint boundaries types web devservice e2e_browser e2e_desktop package)
# The self-update test installs two release builds. They are compiled from the start at the lowest
# priority: the suites before it keep the processor, and the build moves on while the scenarios wait.
update_builds=""
if [[ " ${suites[*]} " == *" e2e_desktop "* ]]; then
  nice -n 19 "$root/scripts/e2e-update-builds.sh" >"$out/e2e-update-builds.log" 2>&1 &
  update_builds=$!
fi
# The package's release build goes the same way, after the update builds so the two do not share the
# processor.
package_build=""
if [[ " ${suites[*]} " == *" package "* ]]; then
  (
    if [[ -n "$update_builds" ]]; then while kill -0 "$update_builds" 2>/dev/null; do sleep 1; done; fi
    exec nice -n 19 "$root/scripts/package-deb.sh" --out "$package_out"
  ) >"$out/package-build.log" 2>&1 &
  package_build=$!
fi
for s in "${suites[@]}"; do "suite_${s//-/_}"; done

echo
printf '%s\n' "${summary[@]}"
echo "$total_pass passed, $total_fail failed"
[[ $total_fail -eq 0 ]]
