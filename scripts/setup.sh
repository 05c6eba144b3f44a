#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, only what is missing.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev libgl-dev libgtest-dev
          xvfb xauth mbpoll procps desktop-file-utils appstream lintian man-db
          nlohmann-json3-dev)
# The trend's plot: QCustomPlot, which Debian builds for Qt 6 too (libQCustomPlotQt6).
packages+=(libqcustomplot-dev)
# The sanitizer build and the fuzz targets: clang 14, its sanitizer and libFuzzer runtimes
# (Debian ships them apart from the compiler), and llvm-symbolizer for readable reports.
packages+=(clang libclang-rt-14-dev llvm clang-format)
# lld: the linker CMake picks when it is there, several times faster on the test programs.
packages+=(lld)
# scripts/screenshots.sh: xwd, ImageMagick and xdotool on the virtual display.
packages+=(x11-apps imagemagick xdotool)
# The device server tests and benchmark: ser2net (4.3 in Debian 12) serves a simulator's
# pseudo-terminal on loopback, raw TCP and RFC 2217.
packages+=(ser2net)
# Qt's own translations: the standard dialogs and buttons in the system's language.
packages+=(qt6-translations-l10n)
# lupdate and lrelease: a language is added to the window with them (docs/translating.md), and
# ui_translations_test checks with them that every text the window shows is in the catalogue.
packages+=(qt6-l10n-tools)
# The commissioning record's PDF is read back with pdftotext and pdfinfo in the tests.
packages+=(poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
