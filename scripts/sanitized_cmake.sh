#!/usr/bin/env bash
# Configures a build with clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage: every test, the simulator and the fuzz targets, in DIR (default build-asan, or
# KT730_SANITIZE_DIR). scripts/sanitize.sh and fuzz/run.sh share it. Usage: sanitized_cmake.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-${KT730_SANITIZE_DIR:-build-asan}}
# A sanitizer finding ends the program at once, so the test or fuzz run that made it fails.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
flags+=" -fno-omit-frame-pointer -O1"
# A report needs file and line only (KT730_DEBUG_INFO=lines); precompiled headers nearly halve
# clang's time on the Qt sources (the plain build, without the widgets header, shows a missing
# include); the benchmarks are not run here.
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKT730_BUILD_FUZZ=ON -DKT730_DEBUG_INFO=lines "-DKT730_PCH=unit;tests;widgets" -DKT730_BUILD_BENCH=OFF >/dev/null
