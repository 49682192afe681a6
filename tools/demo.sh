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
# utility, pre-installer and diagnosis modules, the uninstaller and opener programs; stand-ins for the others.
for m in Cvrmtint CvNetMan Setip; do cp "$bld/bin/$m.dll" "$cd/data/"; done
for m in Cvrun.dll Cvutil.dll CVpre.dll Cvdiag.dll CVDelAll.exe Cvopen.exe; do cp "$bld/bin/reference/$m" "$cd/data/"; done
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
  rm -rf "$out"; mkdir -p "$out"
  win_cd="Z:${cd//\//\\}"
  runs=()
  # A full interactive install and then the removal from the add/remove entry, as a user would, in each
  # language; Hebrew is shown right to left (the code page of its texts is Windows-1255).
  for lang in 0x0009:en_US.UTF-8:English 0x000C:fr_FR.UTF-8:French 0x000D:he_IL.UTF-8:Hebrew; do
    id=${lang%%:*}; rest=${lang#*:}; locale=${rest%%:*}; name=${rest#*:}
    touch "$marker"
    echo "== interactive install in $name on a virtual display; pictures in $out"
    LC_ALL=$locale "$here/tools/winerun" "$bld/bin/wizard_tour.exe" "$win_cd\\Setup.exe" "$out" "install_$name" /L "$id" ||
      echo "(the tour reported a problem)"
    runs+=("install_$name|Install in $name")
    uninst=$("$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Corvane CV-2400 Printer Software' /v UninstallString 2>/dev/null |
      tr -d '\r' | sed -n 's/.*REG_SZ *"\(.*\)".*/\1/p')
    if [ -n "$uninst" ]; then
      echo "== interactive removal in $name: $uninst /U"
      LC_ALL=$locale "$here/tools/winerun" "$bld/bin/wizard_tour.exe" "$uninst" "$out" "remove_$name" /U /L "$id" ||
        echo "(the tour reported a problem)"
      runs+=("remove_$name|Removal in $name")
      sleep 3
    else
      echo "== no add/remove entry after the install in $name"
    fi
  done
  # Wine writes the locale of the last program it started into the prefix's regional settings: a program
  # in the prefix's own locale puts them back, so that the Hebrew runs leave nothing behind for the tests.
  "$here/tools/winerun" reg query 'HKCU\Control Panel\International' /v Locale >/dev/null 2>&1 || true
  echo "== what is left of the product after the interactive runs:"
  left=0
  "$here/tools/winerun" reg query 'HKLM\Software\Wow6432Node\Corvane' >/dev/null 2>&1 && { echo "product records"; left=1; }
  find "$WINE_ROOT/pfx64/drive_c" -maxdepth 4 -path '*Program Files*Corvane*' 2>/dev/null | grep -q . && { echo "product folder"; left=1; }
  find "$WINE_ROOT/pfx64/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" -maxdepth 1 -name 'Corvane*' 2>/dev/null |
    grep . && left=1
  [ "$left" = 0 ] && echo "(nothing)"
  show_log
  # The tour keeps the screen as BMP files (taken at once, so that pages that work by themselves are
  # caught too): PNG for the gallery.
  for b in "$out"/*.bmp; do
    [ -f "$b" ] && convert "$b" "${b%.bmp}.png" && rm -f "$b"
  done
  sed -i 's/\.bmp|/.png|/' "$out"/*.txt
  # The gallery: every picture in order, with the page type under it.
  {
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Corvane CV-2400 Setup: the pages</title>'
    echo '<style>body{font-family:sans-serif;background:#eef1f5;margin:2em}figure{display:inline-block;margin:1em;'
    echo 'background:#fff;padding:.5em;box-shadow:0 1px 4px #889}img{width:640px;display:block}'
    echo 'figcaption{margin-top:.4em;font-size:14px}code{font-weight:bold}</style></head><body>'
    echo '<h1>Corvane CV-2400 Printer Software Setup</h1><p>Every page a user walks through, in order: an install'
    echo 'and the removal, in English, French and Hebrew (right to left).</p>'
    for run in "${runs[@]}"; do
      prefix=${run%%|*}; title=${run#*|}
      echo "<h2>$title</h2>"
      [ -f "$out/$prefix.txt" ] || continue
      while IFS='|' read -r file section caption; do
        type=$section
        for m in NORMAL. DEVICE_CONNECT. CUSTOM. COPYFILE. INSTALL. INSTALL1. TEST_PAGE. FINISH. SEARCH_AVI. \
                 SELECT_NET_PRINTER1. ADD_TCPIP_PORT. SET_IP. SET_PRINTER. SET_PRINTER1. SELECT_TYPE. LICENSE.; do
          case "$section" in *"$m"*) type=$m; break ;; esac
        done
        [ "$section" = "message box" ] && type="message box"
        echo "<figure><img src=\"$file\" alt=\"$section\"><figcaption>page type <code>$type</code> &mdash; $section</figcaption></figure>"
      done < "$out/$prefix.txt"
    done
    echo '</body></html>'
  } > "$out/index.html"
  echo "== gallery: $out/index.html"
  ls "$out"
fi
