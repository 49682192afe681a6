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
# Stand-ins for the companion modules, where the data file and the defaults look for them.
for m in Cvrun Cvutil Cvrmtint Cvdiag CvNetMan CVpre Setip; do cp "$bld/bin/$m.dll" "$cd/data/"; done
mkdir -p "$cd/data/Setup/Bin" && cp "$bld/bin/cvwsp.dll" "$cd/data/Setup/Bin/"
cp "$bld/bin/CVres.dll" "$cd/"
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
echo "== running Setup.exe from the sample CD ($cd)"
rc=0
"$here/tools/winerun" "$cd/Setup.exe" || rc=$?
echo "== Setup.exe ended with exit code $rc"
# The log is in the Windows temporary folder of the prefix; show the one this run wrote.
temp=$(find "$WINE_ROOT/pfx64/drive_c/users" -maxdepth 3 -type d -iname temp | head -n 1)
log=$(find "$temp" -maxdepth 1 -name 'Setup.exe*.log' -newer "$marker" | head -n 1)
if [ -n "$log" ]; then
  echo "== log written by the run: $log"
  tr -d '\r' <"$log"
else
  echo "== no log found in $temp"
fi
