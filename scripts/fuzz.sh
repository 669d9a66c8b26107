#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for
# SECONDS (default 60): the dBASE reader on the seed corpus fuzz/corpus plus
# the corpus it grows in build-fuzz/dbf_corpus, then the store copy's reader
# on fuzz/copy_corpus plus build-fuzz/copy_corpus. Exits 0 when nothing was found; on a finding
# libFuzzer leaves the input in build-fuzz/ (crash-*, leak-*, timeout-*) and
# the script exits non-zero. Without clang++ it says so and exits 0.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found, fuzzer not run"
  exit 0
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVAN_BUILD_FUZZERS=ON -DSORVAN_BUILD_TESTS=OFF -DSORVAN_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target dbf_fuzzer copy_fuzzer

mkdir -p "$build/dbf_corpus"
"$build/dbf_fuzzer" "$build/dbf_corpus" "$root/fuzz/corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$build/"

mkdir -p "$build/copy_corpus"
"$build/copy_fuzzer" "$build/copy_corpus" "$root/fuzz/copy_corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$build/copy-"
