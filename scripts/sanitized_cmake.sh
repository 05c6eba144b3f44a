#!/usr/bin/env bash
# Configures a build with clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage: every test, the simulator and the fuzz targets, in DIR (default build-asan, or
# KT730_SANITIZE_DIR). scripts/sanitize.sh and fuzz/run.sh share it. Usage: sanitized_cmake.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-${KT730_SANITIZE_DIR:-build-asan}}
# A sanitizer finding ends the program at once, so the test or fuzz run that made it fails.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
flags+=" -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKT730_BUILD_FUZZ=ON >/dev/null
