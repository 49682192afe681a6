#!/usr/bin/env bash
# make demo: runs the sample product under Wine and shows what it did.
set -euo pipefail
bld=${1:-build/win}; gui=${2:-0}
here=$(cd "$(dirname "$0")/.." && pwd)
bld=$(cd "$bld" && pwd)
cd=$bld/demo-cd
export WINE_ROOT=$bld/wine
rm -rf "$cd"; mkdir -p "$cd"
cp -r "$here/sample/." "$cd/"
cp "$bld/bin/setup.exe" "$cd/Setup.exe"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The log goes to the temporary folder; give the run its own so that the demo shows this run's log.
winetmp="Z:${tmp//\//\\}"
echo "== running Setup.exe from the sample CD ($cd)"
TMP="$winetmp" TEMP="$winetmp" "$here/tools/winerun" "$cd/Setup.exe" "$@" || true
echo "== log written by the run"
for f in "$tmp"/Setup.exe*.log; do [ -f "$f" ] && { echo "-- $(basename "$f")"; tr -d '\r' <"$f"; }; done
