#!/usr/bin/env bash
# The console importer, the window and the import core for 64-bit Windows,
# cross-built with mingw-w64 and tested under Wine:
#   1. installs the cross compiler, Wine, zip, and Xvfb, xdotool, xclip and
#      ImageMagick for the window's tests, when missing;
#   2. builds the console, the window and the test programs that need no
#      database server in build-windows/ (BUILD_WINDOWS overrides it; static
#      C++ runtime: no DLLs beside the .exe);
#   3. runs those tests under Wine in a throw-away prefix, then checks the
#      console itself: --help, --version, exit 64 for bad usage, exit 2 with
#      the client-library message when no fbclient.dll is present;
#   4. tests the window on a private Xvfb display (tests/gui/win32_window.sh):
#      the real program measured and clicked, then its test program's
#      scripted runs; the screenshots land in build-windows/shots/;
#   5. packs dist/importacao-sorvan-windows-x64.zip with the console, the
#      window and LEIA-ME.txt.
# Exit status: 0 when everything passed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${BUILD_WINDOWS:-$ROOT/build-windows}")

scripts/packages.sh g++-mingw-w64-x86-64-posix wine64 zip cmake ninja-build libgtest-dev libgmock-dev firebird-dev \
  xvfb xauth xdotool xclip imagemagick

# The Firebird headers only (never -I/usr/include, which would bring glibc's).
mkdir -p "$BUILD/fbinclude"
ln -sfn /usr/include/firebird "$BUILD/fbinclude/firebird"
for h in ibase.h iberror.h; do ln -sf "/usr/include/$h" "$BUILD/fbinclude/$h"; done

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSORVAN_BUILD_GUI=OFF -DFIREBIRD_INCLUDE_DIR="$BUILD/fbinclude" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# Wine stores Windows file names as Unix ones in the locale's encoding: a
# UTF-8 locale, so accented folder names survive (CI starts with none).
export LC_ALL=C.UTF-8
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
WINE=/usr/lib/wine/wine64
[ -d "$WINEPREFIX" ] || "$WINE" wineboot --init >/dev/null 2>&1 || true

status=0
for t in "$BUILD"/tests/*_tests.exe; do
  echo "== $(basename "$t") under Wine"
  if ! (cd "$ROOT/tests" && "$WINE" "$t" --gtest_brief=1); then status=1; fi
done

echo "== the console under Wine"
EXE="$BUILD/importacao-sorvan.exe"
check() {  # $1 expected exit code, $2 text the output must hold, rest: arguments
  local want=$1 text=$2 out code
  shift 2
  set +e
  out=$(cd "$BUILD" && "$WINE" "$EXE" "$@" 2>&1)
  code=$?
  set -e
  if [ "$code" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: importacao-sorvan $* -> exit $code (want $want), output:"; echo "$out"; status=1
  else
    echo "ok: importacao-sorvan $* -> exit $code"
  fi
}
LEGACY=$(mktemp -d)
check 0 "Uso: importacao-sorvan" --help
check 0 "importacao-sorvan " --version
check 64 "opção desconhecida: --nao-existe" --nao-existe "$LEGACY"
check 2 "A biblioteca do cliente Firebird (fbclient.dll) não foi encontrada" --servidor localhost --banco 'C:\Sorvan\TORVALE.FDB' "$LEGACY"
rm -rf "$LEGACY"

echo "== the window under Wine on Xvfb"
if ! bash "$ROOT/tests/gui/win32_window.sh" "$BUILD" "$BUILD/shots"; then status=1; fi

mkdir -p "$ROOT/dist"
ZIP="$ROOT/dist/importacao-sorvan-windows-x64.zip"
rm -f "$ZIP"
PACK=$(mktemp -d)
cp "$EXE" "$BUILD/ImportacaoSorvan.exe" "$PACK/"
sed 's/$/\r/' "$ROOT/scripts/LEIA-ME.txt" > "$PACK/LEIA-ME.txt"
(cd "$PACK" && zip -q -9 "$ZIP" importacao-sorvan.exe ImportacaoSorvan.exe LEIA-ME.txt)
rm -rf "$PACK"
echo "packed $ZIP ($(du -h "$ZIP" | cut -f1))"
exit $status
