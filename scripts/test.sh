#!/usr/bin/env bash
# Builds everything and runs the whole test suite against a Firebird server
# this script starts on 127.0.0.1 (and stops on every exit path). Installs
# the packages it needs first. Exit status: ctest's.
#
#   scripts/test.sh            # everything
#   FUZZ_SECONDS=0 scripts/test.sh   # skip the bounded fuzzing run
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath -m "${BUILD:-$ROOT/build}")

scripts/packages.sh

export FB_TEST_PASSWORD=${FB_TEST_PASSWORD:-sorvan-test}
export ISC_USER=SYSDBA
export ISC_PASSWORD=$FB_TEST_PASSWORD
export SORVAN_TEST_DB_DIR=/tmp/sorvan-test-databases
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# The window's end-to-end test runs on the demo data through the embedded engine.
export SORVAN_DEMO_DIR=$BUILD/demo-e2e
scripts/demo.sh --prepare "$SORVAN_DEMO_DIR" >/dev/null

if [ "${FUZZ_SECONDS:-45}" != 0 ] && command -v clang++ >/dev/null && [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-45}"
fi

# Stops the server only when this run started it.
source scripts/test-server.sh
start_test_server

cd "$BUILD"
set +e
ctest --output-on-failure -j1
status=$?
exit $status
