#!/usr/bin/env bash
# Configures and builds everything into build/ (after installing what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# shellcheck disable=SC2086  # KT730_CMAKE_ARGS holds several options
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KT730_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)" "$@"
