#!/usr/bin/env bash
# Installs Debian packages, skipping those already installed. Run as root
# (or with sudo).
#   scripts/packages.sh              # what the build, the demo and the tests need, Firebird included
#   scripts/packages.sh PACKAGE...   # just these (scripts/windows.sh)
set -euo pipefail
if [ $# -gt 0 ]; then
  PACKAGES=("$@")
else
  PACKAGES=(
    cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
    qt6-base-dev
    xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation2
    procps
    locales libc-l10n
    clang libclang-rt-14-dev clang-format
  )
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 -y -q update >/dev/null
  apt-get -o DPkg::Lock::Timeout=600 -y -q install --no-install-recommends "${missing[@]}" >/dev/null
fi
# A Portuguese locale: the client loader is tested under the window's locale,
# where the system's messages are translated.
if [ $# -eq 0 ] && ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
  localedef -i pt_BR -c -f UTF-8 pt_BR.UTF-8
fi
# Firebird server, client library and headers; bound to 127.0.0.1.
[ $# -gt 0 ] || "$(dirname "$0")/firebird-server.sh" install
