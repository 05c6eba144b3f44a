#!/usr/bin/env bash
# Checks the sources' formatting, then builds and runs every test: unit, window (offscreen), simulator, end-to-end and the soak in
# build/; then each benchmark once in its short mode (bench/run.sh --short: it must run, its
# figures never fail); then the same tests built with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/; then each fuzz target for KT730_FUZZ_SECONDS
# (default 15) on its corpus. A failure or a sanitizer finding anywhere fails the whole. Arguments
# go to both ctest runs (e.g. -LE soak, -R unit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Every C++ source as the project's .clang-format lays it out (scripts/check_format.sh --fix).
scripts/check_format.sh
# Line tables are all the debug information a failure's backtrace needs; the package is stripped.
# The tests' headers are precompiled, the window's are not, so a missing include shows here.
KT730_CMAKE_ARGS="-DKT730_WERROR=ON -DKT730_DEBUG_INFO=lines -DKT730_PCH=unit;tests" scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
# Each benchmark once, briefly: it must run; its figures never fail the build.
bench/run.sh --short build
scripts/sanitize.sh "$@"
fuzz/run.sh "${KT730_FUZZ_SECONDS:-15}"
