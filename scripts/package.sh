#!/usr/bin/env bash
# Builds the Debian package build/package/kt730-config_<version>_<arch>.deb with CPack (after
# installing what is missing and building the two programs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target kt730-config kt730-sim kt730_compressed_docs
rm -f build/package/*.deb
cpack -G DEB --config build/CPackConfig.cmake -B build/package
ls build/package/*.deb
