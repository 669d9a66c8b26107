#!/usr/bin/env bash
# Installs Debian packages, skipping those already installed. Run as root
# (or with sudo).
#   scripts/packages.sh              # what the build and every test need, and the Firebird test server
#                                    # (scripts/test.sh): installed, bound to 127.0.0.1, SYSDBA's test password
#   scripts/packages.sh --demo       # what the build and the demo need: the Firebird client, tools and embedded
#                                    # engine; no server is installed, configured or restarted (scripts/demo.sh)
#   scripts/packages.sh PACKAGE...   # just these (scripts/windows.sh)
set -euo pipefail
# The build (the demo's writer links the tests' support, hence GoogleTest;
# the window, Qt) and the Firebird headers, client library, isql-fb and the
# embedded engine (libEngine12.so) that opens a database file without a server.
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
  qt6-base-dev
  firebird-dev libfbclient2 firebird3.0-utils firebird3.0-server-core
)
mode=packages
case "${1:-}" in
  "") mode=everything
      PACKAGES=(
        "${BUILD_PACKAGES[@]}"
        xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation2
        procps
        locales libc-l10n
        clang libclang-rt-14-dev clang-format
      ) ;;
  --demo) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  *) PACKAGES=("$@") ;;
esac
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 -y -q update >/dev/null
  apt-get -o DPkg::Lock::Timeout=600 -y -q install --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "$mode" = everything ] || exit 0
# A Portuguese locale: the client loader is tested under the window's locale,
# where the system's messages are translated.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
  localedef -i pt_BR -c -f UTF-8 pt_BR.UTF-8
fi
# The Firebird test server: bound to 127.0.0.1, SYSDBA's password set to the
# test one (scripts/firebird-server.sh).
"$(dirname "$0")/firebird-server.sh" install
