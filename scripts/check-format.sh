#!/usr/bin/env bash
# Fails on any source file that clang-format would change; `make format` mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tools tests bench -name '*.cpp' -o -name '*.h' | sort)
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/cvn-format.$$; then
  grep -E '^[^ ].*: error:' /tmp/cvn-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  rm -f /tmp/cvn-format.$$
  echo "Run 'make format' and commit the result." >&2
  exit 1
fi
rm -f /tmp/cvn-format.$$
