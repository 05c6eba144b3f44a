#!/usr/bin/env bash
# Usage: check_man_pages.sh PROGRAM PAGE [PROGRAM PAGE ...]
# Fails when groff warns about a manual page, or when PROGRAM --help names an option that its
# page does not describe.
set -euo pipefail
status=0
while (($# >= 2)); do
  program=$1 page=$2
  shift 2
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "$page: groff warnings:"
    echo "$warnings"
    status=1
  fi
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
  for option in $("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    if ! grep -qE -- "(^|[^a-z-])${option}([^a-z-]|$)" <<<"$text"; then
      echo "$page: does not describe $option of $(basename "$program")"
      status=1
    fi
  done
done
(($# == 0)) || { echo "usage: $0 PROGRAM PAGE [PROGRAM PAGE ...]" >&2; exit 2; }
((status == 0)) && echo "manual pages clean and complete"
exit "$status"
