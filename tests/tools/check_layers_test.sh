#!/usr/bin/env bash
# The layer check against copies of the tree: the tree as it is passes; an upward include, an include of a
# folder the map does not allow, a folder missing from the map and a cycle in the map each fail with a line
# naming the place.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/tools/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

fresh() { rm -rf "$work/tree"; mkdir -p "$work/tree"; cp -r "$root/src" "$work/tree/src"; }
# expect <name> <exit code> <text the output must hold>
expect() {
  local name=$1 code=$2 text=$3 out rc=0
  out=$("$check" --root "$work/tree" 2>&1) || rc=$?
  if [ "$rc" != "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc (want $code), output:"; echo "$out"; fail=1
  else
    echo "ok   $name"
  fi
}

fresh
expect "the tree passes" 0 "every include goes down the map"

fresh
printf '#include "wizard/wizard.h"\n' >>"$work/tree/src/core/bounded.cpp"
line=$(wc -l <"$work/tree/src/core/bounded.cpp")
expect "upward include" 1 "src/core/bounded.cpp:$line: core may not include wizard/"

fresh
printf '#include "commands/cmd_operator.h"\n' >>"$work/tree/src/ui/gdi.h"
expect "a folder the row does not name" 1 "ui may not include commands/"

fresh
mkdir -p "$work/tree/src/extra" && printf 'int x;\n' >"$work/tree/src/extra/x.cpp"
expect "folder missing from the map" 1 "src/extra: a folder that the map"

fresh
sed -i 's/^| core | \(.*\) | |$/| core | \1 | setup |/' "$work/tree/src/README.md"
expect "cycle in the map" 1 "the map has a cycle"

exit $fail
