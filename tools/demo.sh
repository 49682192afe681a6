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

echo "== what the install put on the machine"
echo "-- printer drivers and queues (driver, port):"
"$here/tools/winerun" reg query 'HKLM\System\CurrentControlSet\Control\Print\Printers' /s 2>/dev/null | tr -d '\r' |
  grep -E '^HKEY|Printer Driver|Port ' | grep -iE 'corvane|Driver|Port' || echo "(none)"
echo "-- add/remove entry:"
"$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Corvane CV-2400 Printer Software' 2>/dev/null | tr -d '\r' || echo "(none)"
echo "-- product folder:"
find "$WINE_ROOT/pfx64/drive_c" -path '*Corvane*' -maxdepth 4 2>/dev/null | head -20
echo "-- shortcuts:"
find "$WINE_ROOT/pfx64/drive_c" -name '*.lnk' -path '*CV-2400*' 2>/dev/null; find "$WINE_ROOT/pfx64/drive_c/users" -name '*.lnk' 2>/dev/null | grep -i monitor || true

touch "$marker"
echo "== silent uninstall: Setup.exe /S /U (the uninstaller program removes the rest after setup ends)"
rc=0
"$here/tools/winerun" "$cd/Setup.exe" /S /U || rc=$?
echo "== Setup.exe ended with exit code $rc"
sleep 3
echo "== what is left of the product:"
left=0
"$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Corvane' >/dev/null 2>&1 && { echo "product records"; left=1; }
"$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Corvane CV-2400 Printer Software' >/dev/null 2>&1 && { echo "add/remove entry"; left=1; }
"$here/tools/winerun" reg query 'HKLM\System\CurrentControlSet\Control\Print\Printers' /s 2>/dev/null | grep -qi 'CV-2400' && { echo "printer queue"; left=1; }
find "$WINE_ROOT/pfx64/drive_c" -maxdepth 4 -path '*Corvane*' 2>/dev/null | grep -q . && { echo "product folder"; left=1; }
[ "$left" = 0 ] && echo "(nothing)"

if [ "$gui" = 1 ]; then
  out=$bld/test-out/demo
  mkdir -p "$out"
  touch "$marker"
  echo "== interactive run of the sample on a virtual display; pictures in $out"
  "$here/tools/winerun" "$bld/bin/wizard_tour.exe" "Z:${cd//\//\\}\\Setup.exe" "$out" || echo "(the tour reported a problem)"
  show_log
  ls "$out"
fi
