#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root. Idempotent: when every package is
# present it only runs a few dpkg queries and returns.
set -euo pipefail

PKGS_NATIVE=(
  cmake make python3
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine64 fonts-wine xvfb xauth x11-utils imagemagick fonts-dejavu-core
  googletest clang libclang-rt-14-dev
  snmpd snmp locales
)
# The Unix locales of the demo's languages: Wine names files in the locale's character set, and a locale
# that the system does not have leaves it ASCII (a Hebrew shortcut could not be saved).
LOCALES=(en_US.UTF-8 fr_FR.UTF-8 he_IL.UTF-8)

make_locales() {
  local have wanted=()
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  for l in "${LOCALES[@]}"; do
    local k
    k=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    grep -qx "$k" <<<"$have" || wanted+=("$l")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "bootstrap: the locales ${wanted[*]} are missing and making them needs root" >&2
    return 0
  fi
  for l in "${wanted[@]}"; do
    grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >>/etc/locale.gen
  done
  locale-gen >/dev/null
}
PKGS_I386=(
  wine32:i386 libwine:i386
  libx11-6:i386 libxext6:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386
  libxinerama1:i386 libxcomposite1:i386 libfreetype6:i386 libfontconfig1:i386
)

missing=()
for p in "${PKGS_NATIVE[@]}" "${PKGS_I386[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" != 0 ]; then
  echo "bootstrap: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
# snmpd's package starts a system agent; the tests run their own on loopback.
if command -v systemctl >/dev/null 2>&1; then systemctl disable --now snmpd >/dev/null 2>&1 || true; fi
if [ -x /etc/init.d/snmpd ]; then /etc/init.d/snmpd stop >/dev/null 2>&1 || true; fi
make_locales
