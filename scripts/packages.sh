#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need,
# skipping those already installed. Run as root (or with sudo).
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
  qt6-base-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation2
  procps
  clang libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 -y -q update >/dev/null
  apt-get -o DPkg::Lock::Timeout=600 -y -q install --no-install-recommends "${missing[@]}" >/dev/null
fi
# Firebird server, client library and headers; bound to 127.0.0.1.
"$(dirname "$0")/firebird-server.sh" install
