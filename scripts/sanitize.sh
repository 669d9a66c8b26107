#!/usr/bin/env bash
# The tests under the sanitizers, each in a build of its own, against the
# Firebird test server on 127.0.0.1, started here when none runs and then
# stopped on exit (a server that was already running is left running):
#   asan: build-asan/, every test program but the window's (the server's
#         tests included: the block writer's buffers, the store checks, whole
#         imports through the real console program) under AddressSanitizer
#         and UndefinedBehaviorSanitizer; leaks are checked in the tests that
#         need no server;
#   tsan: build-tsan/, the console's stop tests (tests/cli/signals_test.cpp:
#         the signal handler, the stop watchdog's thread and the attachment
#         it cancels, in the real console program built the same way) under
#         ThreadSanitizer.
# Every finding ends the program that made it, so its test fails. Builds
# only what the tests run (no window, no bench). Exit status: 0 when all passed.
#   scripts/sanitize.sh          # both
#   scripts/sanitize.sh asan     # one of them
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WHICH=${1:-all}
case $WHICH in all | asan | tsan) ;; *) echo "usage: $0 [asan|tsan]" >&2; exit 64 ;; esac

scripts/packages.sh
JOBS=$(nproc)

# $1 build folder, $2 sanitizer flags, $3 whether the server's tests are built, rest: targets.
build() {
  local dir=$1 flags=$2 server=$3
  shift 3
  echo "== building $* in $(basename "$dir") ($flags)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVAN_BUILD_GUI=OFF \
    -DSORVAN_SERVER_TESTS="$server" -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$dir" -j"$JOBS" --target "$@"
}

export FB_TEST_PASSWORD=${FB_TEST_PASSWORD:-sorvan-test}
export ISC_USER=SYSDBA
export ISC_PASSWORD=$FB_TEST_PASSWORD
export SORVAN_TEST_DB_DIR=${SORVAN_TEST_DB_DIR:-/tmp/sorvan-test-databases}

status=0
if [ "$WHICH" != tsan ]; then
  build "$ROOT/build-asan" "-fsanitize=address,undefined -fno-sanitize-recover=all" ON \
    core_tests app_tests legacy_tests stages_tests target_tests cli_tests \
    app_server_tests target_server_tests stages_server_tests cli_server_tests
  # Stops the server only when this run started it.
  source scripts/test-server.sh
  start_test_server
  export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  echo "== the tests that need no server, under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer"
  (cd "$ROOT/build-asan" && ctest --output-on-failure -j1 -LE server) || status=1
  # The server's tests load the Firebird client, whose threads are still
  # running as the process exits: LeakSanitizer's end-of-process check then
  # stops them under ptrace and its tracer may crash ("Tracer caught signal
  # 11") on a test that passed. Every other check stays on.
  echo "== the server's tests, under AddressSanitizer (no leak check) and UndefinedBehaviorSanitizer"
  (cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1 \
    ctest --output-on-failure -j1 -L server) || status=1
fi

if [ "$WHICH" != asan ]; then
  build "$ROOT/build-tsan" "-fsanitize=thread" ON cli_server_tests
  source scripts/test-server.sh
  start_test_server
  echo "== the console's stop tests under ThreadSanitizer"
  # No lock-order (deadlock) checks: the embedded engine holds more locks at
  # once than ThreadSanitizer's detector can track (it stops with "CHECK
  # failed: sanitizer_deadlock_detector.h"), and the lock orders it reports
  # are the Firebird libraries' own; data races are all checked.
  export TSAN_OPTIONS=halt_on_error=1:detect_deadlocks=0
  unset ASAN_OPTIONS UBSAN_OPTIONS
  (cd "$ROOT/build-tsan" && ctest --output-on-failure -j1 -R '^Signals') || status=1
fi

echo "sanitizers: $([ $status = 0 ] && echo 'no finding' || echo 'FAILED')"
exit $status
