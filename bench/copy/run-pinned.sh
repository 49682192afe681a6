#!/usr/bin/env bash
# Runs copy_bench.exe with the program and the 64-bit prefix's wineserver (and the prefix's own service
# processes) on one CPU (CPU 0 unless CPU is given), so that the figures do not depend on where the scheduler
# puts them.
#   bench/copy/run-pinned.sh [work folder] [rounds]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
root=${WINE_ROOT:-$repo/build/win/wine}
cpu=${CPU:-0}
export WINEPREFIX="$root/pfx64" WINEDEBUG=-all
"$repo/tools/winerun" cmd /c exit </dev/null >/dev/null 2>&1 || true  # the prefix exists
wineserver -k || true
wineserver -w || true
# A pinned server, and the prefix's services started pinned by a first program (their output goes nowhere,
# so that nothing keeps the caller's pipes open).
taskset -c "$cpu" wineserver -p 30 </dev/null >/dev/null 2>&1
taskset -c "$cpu" "$repo/tools/winerun" cmd /c exit </dev/null >/dev/null 2>&1 || true
exec taskset -c "$cpu" "$repo/tools/winerun" "$repo/build/win/bin/copy_bench.exe" "$@"
