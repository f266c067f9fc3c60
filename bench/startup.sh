#!/usr/bin/env bash
# Start-up time and memory of the app beside a bare WebKitGTK window loading the same built page from
# disk, and the executable's size. Runs under its own virtual display. Usage: bench/startup.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VESMARO_BUILD_DIR:-$root/build}"
runs="${1:-5}"

if [[ "${VESMARO_BENCH_INNER:-}" != 1 ]]; then
  [[ -x "$build/vesmaro" ]] || "$root/scripts/build.sh"
  export VESMARO_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$@"
fi

out="$build/bench"
mkdir -p "$out"
g++ -O2 -std=c++20 -o "$out/first_paint" "$root/bench/first_paint.cpp" $(pkg-config --cflags --libs x11)
gcc -O2 -o "$out/bare_window" "$root/bench/bare_window.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

# The same built page, with its absolute asset paths made relative so that it loads from disk.
page="$out/page"
rm -rf "$page" && cp -r "$build/web-dist" "$page"
sed -i 's#"/#"./#g' "$page/index.html"

export NO_AT_BRIDGE=1 GDK_BACKEND=x11
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
declare -A paint rss pss
for ((i = 1; i <= runs; i++)); do
  for who in bare app; do
    data="$(mktemp -d)"
    if [[ $who == bare ]]; then
      line=$(XDG_DATA_HOME="$data/d" XDG_CACHE_HOME="$data/c" "$out/first_paint" 20000 2000 "$out/bare_window" "file://$page/index.html")
    else
      line=$(XDG_DATA_HOME="$data/d" XDG_CACHE_HOME="$data/c" "$out/first_paint" 20000 2000 "$build/vesmaro")
    fi
    rm -rf "$data"
    eval "$(sed 's/ /;/g' <<<"$line")"
    paint[$who]+="$paint_ms "; rss[$who]+="$rss_kb "; pss[$who]+="$pss_kb "
    echo "run $i $who: $line"
  done
done

m() { tr ' ' '\n' <<<"$1" | grep . | median; }
bp=$(m "${paint[bare]}"); ap=$(m "${paint[app]}")
bpss=$(m "${pss[bare]}"); apss=$(m "${pss[app]}")
brss=$(m "${rss[bare]}"); arss=$(m "${rss[app]}")
strip -o "$out/vesmaro.stripped" "$build/vesmaro"
echo
echo "medians over $runs runs (process start -> first frame with page content; memory 2 s after it)"
printf '%-22s %10s %10s %10s\n' "" "bare" "app" "app/bare"
printf '%-22s %10.0f %10.0f %10.2f\n' "first paint (ms)" "$bp" "$ap" "$(awk "BEGIN{print $ap/$bp}")"
printf '%-22s %10.1f %10.1f %+10.1f\n' "RSS, all procs (MB)" "$(awk "BEGIN{print $brss/1024}")" "$(awk "BEGIN{print $arss/1024}")" "$(awk "BEGIN{print ($arss-$brss)/1024}")"
printf '%-22s %10.1f %10.1f %+10.1f\n' "PSS, all procs (MB)" "$(awk "BEGIN{print $bpss/1024}")" "$(awk "BEGIN{print $apss/1024}")" "$(awk "BEGIN{print ($apss-$bpss)/1024}")"
echo "executable: $(stat -c %s "$build/vesmaro") bytes ($(stat -c %s "$out/vesmaro.stripped") stripped), embedded front end $(stat -c %s "$build/generated/embedded_assets.bin") bytes compressed"
echo "goals: first paint within 1.2x of bare, PSS no more than +15 MB"
