#!/usr/bin/env bash
# Builds the unit, window, simulator and end-to-end tests with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them; a finding ends the test that made it, which fails.
# Build directory: build-asan (or KT730_SANITIZE_DIR). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KT730_SANITIZE_DIR:-build-asan}
scripts/setup.sh
scripts/sanitized_cmake.sh "$dir"
cmake --build "$dir" -j"$(nproc)"
source scripts/sanitizer_env.sh
export QT_QPA_PLATFORM=offscreen
# Not here: the soak, whose memory bound is for the plain build (the sanitizer holds freed memory
# in quarantine); the package tests, which package and install what build/ made; and the
# screenshots under Xvfb, where the X keyboard library (libxkbcommon-x11) trips the sanitizer's
# strict string checks before the window exists. The same geometry checks run offscreen here.
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE 'soak|screenshots' -E '^package_' "$@"
