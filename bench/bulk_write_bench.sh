#!/usr/bin/env bash
# One configuration file written to three modules at once (three simulators, one `kt730-config
# write` with three --port options) against the same file written to one module alone, each timed
# as a whole command (start-up included). Every run writes every setting that differs between a
# preset simulator's file and the factory settings (no identity, no calibration), read before and
# read back after; the runs alternate between the two files, so each starts from the other.
#   bench/bulk_write_bench.sh [--short] [BUILD_DIR] [RUNS]
# RUNS (default 5) of each, alternating; --short (CI) runs one of each to show that it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=${1:-build}
runs=${2:-5}
((short)) && runs=1
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"' EXIT
# Starts a simulator with OPTIONS; its pseudo-terminal is the last line of $tmp/devices.
sim() {
  local out="$tmp/sim${#pids[@]}.out"
  "$build/sim/kt730-sim" --quiet --frozen "$@" >"$out" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  head -n 1 "$out" >>"$tmp/devices"
}
seconds() { python3 -c "import time; print(time.monotonic())"; }
config() { env -u DISPLAY -u WAYLAND_DISPLAY "$build/kt730-config" "$@"; }

sim --preset 7
for _ in 1 2 3 4; do sim; done
mapfile -t devices <"$tmp/devices"
preset=${devices[0]} alone=${devices[1]} three=("${devices[@]:2:3}")
config read --port "$preset" -o "$tmp/preset.json" 2>/dev/null
config read --port "$alone" -o "$tmp/factory.json" 2>/dev/null

one=() many=() files=("$tmp/preset.json" "$tmp/factory.json")
for ((run = 0; run < runs; run++)); do
  file=${files[run % 2]}
  start=$(seconds)
  config write "$file" --port "$alone" 2>"$tmp/one.err"
  end=$(seconds)
  one+=("$(python3 -c "print($end - $start)")")
  start=$(seconds)
  config write "$file" --port "${three[0]}" --port "${three[1]}" --port "${three[2]}" \
    >"$tmp/many.out" 2>"$tmp/many.err"
  end=$(seconds)
  many+=("$(python3 -c "print($end - $start)")")
  if [ "$(grep -c ': written; ' "$tmp/many.out")" != 3 ]; then
    echo "the write to three modules did not write all three:" >&2
    cat "$tmp/many.out" "$tmp/many.err" >&2
    exit 1
  fi
done
settings=$(grep -oE 'wrote [0-9]+ settings' "$tmp/one.err" | grep -oE '[0-9]+')
python3 - "$settings" "${one[*]}" "${many[*]}" <<'EOF'
import statistics, sys
settings, one, many = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
a, b = statistics.median(one), statistics.median(many)
print(f"write of {settings} settings (read before, read back after), {len(one)} runs each: "
      f"one module median {a:.2f} s (worst {max(one):.2f}), three at once median {b:.2f} s "
      f"(worst {max(many):.2f}): {b / a:.3f} x the single write (aim at most 1.2 x)")
EOF
