#!/usr/bin/env bash
# The console importer, the window and the import core for 64-bit Windows,
# cross-built with mingw-w64 and tested under Wine:
#   1. installs the cross compiler, Wine, zip, cmark-gfm (the manual's page and text),
#      and Xvfb, xdotool, xclip and ImageMagick for the window's tests, when
#      missing;
#   2. builds the console, the window and the test programs that need no
#      database server in build-windows/ (BUILD_WINDOWS overrides it; static
#      C++ runtime: no DLLs beside the .exe);
#   3. runs those tests under Wine in a throw-away prefix, then checks the
#      console itself: --help, --version, exit 64 for bad usage, exit 2 with
#      the client-library message when no fbclient.dll is present;
#   4. tests the window on a private Xvfb display (tests/gui/win32_window.sh):
#      the real program measured and clicked, then its test program's
#      scripted runs; the screenshots land in build-windows/shots/;
#   5. builds fbclient.dll, Firebird 3.0.11's client for 64-bit Windows, from
#      Firebird's own source in ../shared/firebird-client (once: cached by
#      the checksum of what it is built from), or takes FBCLIENT_DLL; with
#      it, runs whole imports by the console and the window under Wine
#      against the Firebird server on 127.0.0.1 (tests/cli/windows_import.sh,
#      tests/gui/win32_import.sh), started here when none runs; without
#      either, says so and skips them;
#   6. packs dist/importacao-sorvan-windows-x64.zip: one folder,
#      importacao-sorvan\, with the console, the window, LEIA-ME.txt,
#      "Verificar (sem alterar nada).cmd" (the console's dry run on a folder
#      typed or dropped on it), the manual as MANUAL.html with its pictures
#      and as MANUAL.txt (scripts/manual.sh) and firebird\fbclient.dll with
#      its licences;
#   7. checks the zip unpacked (tests/cli/windows_package.sh): its contents,
#      LEIA-ME.txt's first lines, and the .cmd run by Wine's cmd.exe (a real
#      dry run against the server when the client library was at hand).
# Exit status: 0 when everything passed; the last line says which parts failed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${BUILD_WINDOWS:-$ROOT/build-windows}")

scripts/packages.sh g++-mingw-w64-x86-64-posix wine64 zip cmake ninja-build libgtest-dev libgmock-dev firebird-dev \
  xvfb xauth xdotool xclip imagemagick libicu-dev unzip patch cmark-gfm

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
failed=()
failed() { status=1; failed+=("$1"); }
for t in "$BUILD"/tests/*_tests.exe; do
  echo "== $(basename "$t") under Wine"
  if ! (cd "$ROOT/tests" && "$WINE" "$t" --gtest_brief=1); then failed "$(basename "$t")"; fi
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
    echo "FAIL: importacao-sorvan $* -> exit $code (want $want), output:"; echo "$out"; failed "console checks"
  else
    echo "ok: importacao-sorvan $* -> exit $code"
  fi
}
LEGACY=$(mktemp -d)
check 0 "Uso: importacao-sorvan" --help
check 0 "Uso: importacao-sorvan" '/?'
check 0 "Uso: importacao-sorvan" -?
check 0 "importacao-sorvan " --version
check 64 "opção desconhecida: --nao-existe" --nao-existe "$LEGACY"
check 2 "A biblioteca do cliente Firebird (fbclient.dll) não foi encontrada" --servidor localhost --banco 'C:\Sorvan\TORVALE.FDB' "$LEGACY"
rm -rf "$LEGACY"

echo "== the window under Wine on Xvfb"
if ! bash "$ROOT/tests/gui/win32_window.sh" "$BUILD" "$BUILD/shots"; then failed "window"; fi

# The client library: FBCLIENT_DLL, or built from Firebird's source once per
# version of what it is built from; its licence texts go beside it.
FBSRC=$(realpath -m "$ROOT/../shared/firebird-client")
CLIENT_DIR=
if [ -n "${FBCLIENT_DLL:-}" ]; then
  CLIENT_DIR=$BUILD/fbclient-given
  mkdir -p "$CLIENT_DIR"
  cp "$FBCLIENT_DLL" "$CLIENT_DIR/fbclient.dll"
  echo "== fbclient.dll: $FBCLIENT_DLL (FBCLIENT_DLL)"
elif [ -x "$FBSRC/build.sh" ]; then
  sum=$(cd "$FBSRC" && cat firebird-3.0.11-client-src.tar.gz build.sh files.txt src-*.txt patches/*.patch gen/* \
        | sha256sum | cut -c1-16)
  CLIENT_DIR=$BUILD/fbclient-$sum
  if [ -f "$CLIENT_DIR/fbclient.dll" ] && [ -f "$CLIENT_DIR/IPLicense.txt" ]; then
    echo "== fbclient.dll: built before from $FBSRC ($CLIENT_DIR)"
  else
    echo "== fbclient.dll from Firebird 3.0.11's source in $FBSRC (once; about 2 minutes)"
    started=$SECONDS
    if JOBS=$(nproc) FBW_WORK="$BUILD/fbclient-work" bash "$FBSRC/build.sh" \
        "$FBSRC/firebird-3.0.11-client-src.tar.gz" "$CLIENT_DIR" > "$BUILD/fbclient-build.log" 2>&1; then
      tar -xzf "$FBSRC/firebird-3.0.11-src.tar.gz" -C "$CLIENT_DIR" --strip-components=4 \
        firebird-3.0.11/builds/install/misc/IPLicense.txt firebird-3.0.11/builds/install/misc/IDPLicense.txt
      tar -xzOf "$FBSRC/firebird-3.0.11-src.tar.gz" firebird-3.0.11/extern/libtommath/LICENSE \
        > "$CLIENT_DIR/libtommath-LICENSE.txt"
      rm -rf "$BUILD/fbclient-work"
      echo "built in $(( SECONDS - started )) s: $(stat -c %s "$CLIENT_DIR/fbclient.dll") bytes"
    else
      tail -20 "$BUILD/fbclient-build.log"
      failed "fbclient.dll build"
      CLIENT_DIR=
    fi
  fi
else
  echo "== SKIPPED: the whole imports under Wine: no fbclient.dll for Windows (neither FBCLIENT_DLL nor $FBSRC/build.sh)"
fi

if [ -n "$CLIENT_DIR" ]; then
  # The Linux console imports the same folders for the comparison, and the
  # tests need the Firebird server; start it only when none runs.
  LINUX_BUILD=$(realpath -m "${BUILD_LINUX:-$ROOT/build}")
  scripts/packages.sh
  cmake -S . -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$LINUX_BUILD" -j"$(nproc)" --target importacao-sorvan sorvan-demo-legacy sorvan-bench-store >/dev/null
  export FB_TEST_PASSWORD=${FB_TEST_PASSWORD:-sorvan-test}
  server=$(scripts/firebird-server.sh start)
  if [ "${server#firebird already}" = "$server" ]; then
    stop_server() { "$ROOT/scripts/firebird-server.sh" stop >/dev/null || true; }
    trap stop_server EXIT
  fi
  echo "== whole imports by the console under Wine"
  bash "$ROOT/tests/cli/windows_import.sh" "$BUILD" "$CLIENT_DIR" "$LINUX_BUILD" || failed "console imports under Wine"
  echo "== a whole import by the window under Wine on Xvfb"
  bash "$ROOT/tests/gui/win32_import.sh" "$BUILD" "$CLIENT_DIR" "$LINUX_BUILD" "$BUILD/shots" \
    || failed "window import under Wine"
fi

# The zip: one folder, as the technician keeps it.
mkdir -p "$ROOT/dist"
ZIP="$ROOT/dist/importacao-sorvan-windows-x64.zip"
rm -f "$ZIP"
PACK=$(mktemp -d)
TOP=importacao-sorvan
mkdir -p "$PACK/$TOP"
cp "$EXE" "$BUILD/ImportacaoSorvan.exe" "$PACK/$TOP/"
# UTF-8 with a byte order mark and CR LF: Notepad before Windows 10 needs both.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$ROOT/scripts/LEIA-ME.txt"; } > "$PACK/$TOP/LEIA-ME.txt"
# cmd.exe reads batch files by CR LF lines.
VERIFY='Verificar (sem alterar nada).cmd'
sed 's/$/\r/' "$ROOT/scripts/$VERIFY" > "$PACK/$TOP/$VERIFY"
# The manual as a page for the browser, its pictures beside it, and as
# plain text for Notepad (UTF-8 with a byte order mark and CR LF).
if scripts/manual.sh "$PACK/$TOP"; then
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$PACK/$TOP/MANUAL.txt"; } > "$PACK/$TOP/MANUAL.txt.crlf"
  mv "$PACK/$TOP/MANUAL.txt.crlf" "$PACK/$TOP/MANUAL.txt"
else
  failed "the manual"
fi
if [ -n "$CLIENT_DIR" ]; then
  mkdir -p "$PACK/$TOP/firebird"
  cp "$CLIENT_DIR"/fbclient.dll "$CLIENT_DIR"/*.txt "$PACK/$TOP/firebird/" 2>/dev/null || true
fi
(cd "$PACK" && zip -q -9 -r "$ZIP" "$TOP")
rm -rf "$PACK"
echo "packed $ZIP ($(du -h "$ZIP" | cut -f1)): $(unzip -Z1 "$ZIP" | tr '\n' ' ')"

echo "== the zip as the technician unpacks it"
if [ -n "$CLIENT_DIR" ]; then
  bash "$ROOT/tests/cli/windows_package.sh" "$ZIP" "$CLIENT_DIR" "$LINUX_BUILD" || failed "the zip"
else
  bash "$ROOT/tests/cli/windows_package.sh" "$ZIP" || failed "the zip"
fi
if [ "$status" = 0 ]; then
  echo "windows.sh: everything passed (exit 0)"
else
  echo "windows.sh: FAILED: ${failed[*]} (exit $status)"
fi
exit $status
