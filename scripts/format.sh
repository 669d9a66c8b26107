#!/usr/bin/env bash
# The C++ sources in the house style (.clang-format), with Debian's
# clang-format (installed by scripts/packages.sh).
#   scripts/format.sh          # rewrites every tracked .cpp and .h in place
#   scripts/format.sh --check  # changes nothing; lists the files that differ
#                              # and exits 1 when there is any
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    clang-format --style=file "$f" | cmp -s - "$f" || differ+=("$f")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "Not in the house style (run scripts/format.sh):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files in the house style"
else
  clang-format --style=file -i "${files[@]}"
fi
