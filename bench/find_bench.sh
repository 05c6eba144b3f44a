#!/usr/bin/env bash
# The finding jobs against the simulator: a full line-settings sweep (a silent module: every try
# waits its whole time-out) and a 0-15 HART scan with instruments at 0, 5 and 12, each next to
# the floor of its tries (the sum of each try's necessary wait, as the tool computes it).
#   bench/find_bench.sh [--short] [BUILD_DIR]
# --short (CI) only shows that both commands run: the sweep finds a module that answers at the
# first setting tried, and the HART scan asks addresses 0 to 5; their times are printed alone.
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=${1:-build}
tmp=$(mktemp -d)
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT
# Starts the simulator with OPTIONS and sets `device` to its pseudo-terminal.
sim() {
  rm -f "$tmp/sim.out"
  "$build/sim/kt730-sim" --quiet "$@" >"$tmp/sim.out" 2>/dev/null &
  pid=$!
  for _ in $(seq 50); do [ -s "$tmp/sim.out" ] && break; sleep 0.1; done
  device=$(head -n 1 "$tmp/sim.out")
}
seconds() { python3 -c "import time; print(time.monotonic())"; }

if ((short)); then
  sim
  start=$(seconds)
  env -u DISPLAY "$build/kt730-config" scan --port "$device" >/dev/null 2>"$tmp/scan.err"
  end=$(seconds)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  python3 -c "print(f'line-settings sweep, found at the first try: took {$end-$start:.2f} s')"
  sim --instruments 0,5,12
  start=$(seconds)
  env -u DISPLAY "$build/kt730-config" hart-scan --port "$device" --to 5 >/dev/null 2>&1
  end=$(seconds)
  python3 -c "print(f'HART scan 0-5, 2 instruments: took {$end-$start:.2f} s')"
  exit 0
fi

sim --silent
start=$(seconds)
env -u DISPLAY "$build/kt730-config" scan --port "$device" >/dev/null 2>"$tmp/scan.err" || true
end=$(seconds)
kill "$pid"; wait "$pid" 2>/dev/null || true
floor=$(grep -oE 'at most [0-9.]+ s' "$tmp/scan.err" | grep -oE '[0-9.]+')
python3 -c "t=$end-$start; f=$floor; print(f'line-settings sweep, 24 tries: floor {f:.2f} s, took {t:.2f} s, {t/f:.3f} x')"

sim --instruments 0,5,12
start=$(seconds)
env -u DISPLAY "$build/kt730-config" hart-scan --port "$device" >/dev/null 2>&1
end=$(seconds)
# 13 silent addresses wait 708 ms each at 9600 baud; the three instruments answer command 0 and
# command 13 after the simulator's 20 ms, and the mode check is one text exchange (40 ms).
python3 -c "t=$end-$start; f=13*0.708+6*0.020+0.040; print(f'HART scan 0-15, 3 instruments: floor {f:.2f} s, took {t:.2f} s, {t/f:.3f} x')"
