#!/usr/bin/env bash
# make demo: runs the sample product under Wine and shows what it did.
#   demo.sh BUILD_DIR [GUI]   GUI=1 also runs the wizard on a virtual display with a picture of each page.
set -euo pipefail
bld=${1:-build/win}; gui=${2:-0}
here=$(cd "$(dirname "$0")/.." && pwd)
bld=$(cd "$bld" && pwd)
cd=$bld/demo-cd
export WINE_ROOT=$bld/wine
rm -rf "$cd"; mkdir -p "$cd"
cp -r "$here/sample/." "$cd/"
cp "$bld/bin/setup.exe" "$cd/Setup.exe"
# The companion modules, where the data file and the defaults look for them: the reference installer,
# utility and pre-installer modules, the uninstaller and opener programs; stand-ins for the others.
for m in Cvrmtint Cvdiag CvNetMan Setip; do cp "$bld/bin/$m.dll" "$cd/data/"; done
for m in Cvrun.dll Cvutil.dll CVpre.dll CVDelAll.exe Cvopen.exe; do cp "$bld/bin/reference/$m" "$cd/data/"; done
mkdir -p "$cd/data/Setup/Bin" && cp "$bld/bin/cvwsp.dll" "$cd/data/Setup/Bin/"
# The sample's own resource module (bitmaps of the pages).
cp "$bld/bin/resource/CVres.dll" "$cd/"
# The programs the items run: the driver installer of the item types and the utility's own setup.exe.
cp "$bld/bin/CvInst.exe" "$cd/data/CvInst.exe"
cp "$bld/bin/CvInst.exe" "$cd/Apps/Utility/setup.exe"
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT

# The log is in the Windows temporary folder of the prefix: show the one a run wrote.
show_log() {
  local temp log
  temp=$(find "$WINE_ROOT/pfx64/drive_c/users" -maxdepth 3 -type d -iname temp | head -n 1)
  log=$(find "$temp" -maxdepth 1 -name 'Setup.exe*.log' -newer "$marker" | sort | tail -n 1)
  if [ -n "$log" ]; then
    echo "== log written by the run: $log"
    tr -d '\r' <"$log"
  else
    echo "== no log found in $temp"
  fi
}

if [ "$gui" = 1 ]; then
  # Every Wine process of the demo gets the display: a wineserver started without one keeps a desktop
  # that cannot show windows.
  "$here/tools/xvfb" start "$bld/demo-display"
  DISPLAY=$(cat "$bld/demo-display/xvfb.display"); export DISPLAY
  trap 'rm -f "$marker"; "$here/tools/xvfb" stop "$bld/demo-display"' EXIT
fi

# Each demo starts from a machine without records of the product (a silent run leaves its installing key).
"$here/tools/winerun" reg delete 'HKLM\Software\Wow6432Node\Corvane' /f >/dev/null 2>&1 || true
echo "== silent install of the sample: Setup.exe /S (from $cd)"
rc=0
"$here/tools/winerun" "$cd/Setup.exe" /S || rc=$?
echo "== Setup.exe ended with exit code $rc"
show_log
echo "== the items as the run loaded them"
show_log | grep -E "Component Loading|Item Information|is not available|Target      :|item is checked" || true
echo "== registry records of the product (32-bit view): item, copy and shortcut records under Installing"
"$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Corvane' /s 2>/dev/null | tr -d '\r' || echo "(none)"

if [ "$gui" = 1 ]; then
  out=$bld/test-out/demo
  mkdir -p "$out"
  touch "$marker"
  echo "== interactive run of the sample on a virtual display; pictures in $out"
  "$here/tools/winerun" "$bld/bin/wizard_tour.exe" "Z:${cd//\//\\}\\Setup.exe" "$out" || echo "(the tour reported a problem)"
  show_log
  ls "$out"
fi
