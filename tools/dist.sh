#!/usr/bin/env bash
# make dist: writes the sample product's CD image with stripped programs and modules, and their debug
# information in separate files beside the image.
#   dist.sh BUILD_DIR
# Image:   BUILD_DIR/dist/cd       (what goes on the CD: the sample's files, Setup.exe, its companion
#                                   modules, and launcher.exe with its libraries in Launcher\)
# Symbols: BUILD_DIR/dist/symbols  (NAME.debug for each binary that had debug information, at the same
#                                   relative path; each stripped binary names its file in .gnu_debuglink)
# Prints each binary's size against its budget (Setup.exe 1 MiB, launcher.exe and each module 300 KiB)
# and fails when one is over.
set -euo pipefail
bld=$(cd "${1:-build/win}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$bld/bin
out=$bld/dist
cd_dir=$out/cd
sym_dir=$out/symbols
objcopy=i686-w64-mingw32-objcopy
objdump=i686-w64-mingw32-objdump

rm -rf "$out"
mkdir -p "$cd_dir" "$sym_dir"

# The sample's own files (not the script that draws its bitmaps).
cp -r "$here/sample/." "$cd_dir/"
find "$cd_dir" -name '*.py' -delete

# place SOURCE RELATIVE_PATH: the binary stripped into the image; its debug information, if any, into
# the symbols folder, linked from the stripped file.
place() {
  local src=$1 rel=$2
  local dst=$cd_dir/$rel dbg=$sym_dir/$rel.debug
  mkdir -p "$(dirname "$dst")" "$(dirname "$dbg")"
  if "$objdump" -h "$src" | grep ' \.debug_info ' >/dev/null; then
    "$objcopy" --only-keep-debug "$src" "$dbg"
    # The link is made from the symbols folder so that it records the file name only.
    (cd "$(dirname "$dbg")" && "$objcopy" --strip-all --add-gnu-debuglink="$(basename "$dbg")" "$src" "$dst")
  else
    "$objcopy" --strip-all "$src" "$dst"
  fi
}

place "$bin/setup.exe" Setup.exe
place "$bin/resource/CVres.dll" CVres.dll
# The companion modules, where the sample's data file and the defaults look for them (the stand-in
# modules, as make demo lays them out).
for m in Cvrun Cvutil Cvrmtint Cvdiag CvNetMan CVpre Setip; do place "$bin/$m.dll" "data/$m.dll"; done
place "$bin/cvwsp.dll" data/Setup/Bin/cvwsp.dll
# The programs the items run, where the sample's items look for them (when the build has them).
if [ -f "$bin/CvInst.exe" ]; then
  place "$bin/CvInst.exe" data/CvInst.exe
  place "$bin/CvInst.exe" Apps/Utility/setup.exe
fi
# launcher.exe beside the SNMP library it links, the USB library and the supplies modules it loads.
place "$bin/launcher.exe" Launcher/launcher.exe
for m in CvnSNMPR UsbIo IQlmSupp_EN IQlmSupp_FR IQlm98_EN; do place "$bin/$m.dll" "Launcher/$m.dll"; done

# Sizes against the budgets.
over=0
echo "== CD image: $cd_dir"
echo "== debug information: $sym_dir"
printf '%-28s %10s %10s %12s\n' file bytes budget debug-file
while IFS= read -r f; do
  rel=${f#"$cd_dir"/}
  # Budgets: Setup.exe 1 MiB; launcher.exe and every module 300 KiB; other programs have none.
  case "$rel" in
    Setup.exe) budget=$((1024 * 1024)) ;;
    Launcher/launcher.exe | *.dll) budget=$((300 * 1024)) ;;
    *) budget=0 ;;
  esac
  size=$(stat -c %s "$f")
  dbg="-"
  [ -f "$sym_dir/$rel.debug" ] && dbg=$(stat -c %s "$sym_dir/$rel.debug")
  mark=""
  if [ "$budget" -gt 0 ] && [ "$size" -gt "$budget" ]; then mark="  OVER BUDGET"; over=1; fi
  shown=$budget
  [ "$budget" = 0 ] && shown="-"
  printf '%-28s %10d %10s %12s%s\n' "$rel" "$size" "$shown" "$dbg" "$mark"
done < <(find "$cd_dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
echo "== image total: $(du -sb "$cd_dir" | cut -f1) bytes"
if [ "$over" = 1 ]; then
  echo "dist: a binary is over its size budget" >&2
  exit 1
fi
