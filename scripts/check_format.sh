#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from what clang-format makes of it with the
# project's .clang-format; names each file and line. `scripts/check_format.sh --fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "formatting clean: ${#files[@]} files"
