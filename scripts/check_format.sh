#!/usr/bin/env bash
# Every C++ file of the project as the project's .clang-format lays it out (clang-format 14, Debian
# 12's). Names each file that differs and exits 1; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed (scripts/setup.sh)"; exit 1; }
mapfile -t files < <(git ls-files -- '*.h' '*.cpp' 2>/dev/null || find src tests tools bench fuzz cmake -name '*.h' -o -name '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i
  exit 0
fi
bad=0
while IFS= read -r f; do
  echo "format: $f differs from .clang-format (scripts/check_format.sh --fix)"
  bad=1
done < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c 'for f; do clang-format "$f" | cmp -s - "$f" || echo "$f"; done' sh)
exit $bad
