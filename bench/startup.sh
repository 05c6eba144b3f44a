#!/usr/bin/env bash
# Start-up of kt730-config next to a bare Qt window holding as many plain widgets (labels in one
# layout), both offscreen, each started RUNS times, alternating:
#   shown    the time from starting the program to its window shown and painted
#   exit     the time from starting the program until it has ended (shown, then quit at once)
#   peak RSS the resident memory at the shown window (the most the process has held so far)
# Medians are reported, and the ratios tool/bare. Each run gets an empty settings folder, so no
# remembered window size or port changes what is measured. Then the tool is started RUNS times
# more to open the Trend window once shown (KT730_EXIT_WHEN_SHOWN=trend), which loads the plot's
# module: the median time from the click to the Trend window shown and painted, and the peak RSS.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (defaults: build, 21)
set -euo pipefail
build=${1:-build}
runs=${2:-21}
tool=$build/kt730-config
bare=$build/bench/bare_window
for program in "$tool" "$bare"; do
  [ -x "$program" ] || { echo "startup.sh: missing $program: build it first" >&2; exit 1; }
done
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export QT_QPA_PLATFORM=offscreen KT730_EXIT_WHEN_SHOWN=1 XDG_CONFIG_HOME=$config

# One run of "$@": prints "shown_ms exit_ms rss_kb widgets".
run_once() {
  local t0 t1 line
  t0=$(date +%s%N)
  line=$(KT730_LAUNCH_NS=$t0 "$@" 2>&1 >/dev/null | grep -o 'widgets=.*' | tail -n 1)
  t1=$(date +%s%N)
  [ -n "$line" ] || { echo "startup.sh: $1 printed no measurement" >&2; exit 1; }
  local widgets=${line#widgets=}; widgets=${widgets%% *}
  local rss=${line#*peak_rss=}; rss=${rss%% *}
  local shown=${line#*shown_ms=}
  echo "$shown $(((t1 - t0) / 1000000)) $rss $widgets"
  rm -rf "${config:?}"/*
}

# One run that opens the Trend window: prints "trend_ms rss_kb".
trend_once() {
  local line
  line=$(KT730_EXIT_WHEN_SHOWN=trend "$tool" 2>&1 >/dev/null | grep -o 'trend_ms=.*' | tail -n 1)
  [[ "$line" == *" plot_module=/"*" message=" ]] ||
    { echo "startup.sh: the Trend window did not open: $line" >&2; exit 1; }
  local ms=${line#trend_ms=}; ms=${ms%% *}
  local rss=${line#*peak_rss=}; rss=${rss%% *}
  echo "$ms $rss"
  rm -rf "${config:?}"/*
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

widgets=$(run_once "$tool" | awk '{ print $4 }')
tool_runs=() bare_runs=()
for _ in $(seq "$runs"); do
  tool_runs+=("$(run_once "$tool")")
  bare_runs+=("$(run_once "$bare" "$widgets")")
done
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }' | median; }
tool_shown=$(column 1 "${tool_runs[@]}") tool_exit=$(column 2 "${tool_runs[@]}")
tool_rss=$(column 3 "${tool_runs[@]}")
bare_shown=$(column 1 "${bare_runs[@]}") bare_exit=$(column 2 "${bare_runs[@]}")
bare_rss=$(column 3 "${bare_runs[@]}")
trend_runs=()
for _ in $(seq "$runs"); do trend_runs+=("$(trend_once)"); done
trend_ms=$(column 1 "${trend_runs[@]}") trend_rss=$(column 2 "${trend_runs[@]}")

echo "runs:          $runs each (medians)"
echo "widgets:       $widgets"
printf 'kt730-config:  shown %7.1f ms   exit %5d ms   peak RSS %6d kB\n' "$tool_shown" "$tool_exit" "$tool_rss"
printf 'bare window:   shown %7.1f ms   exit %5d ms   peak RSS %6d kB\n' "$bare_shown" "$bare_exit" "$bare_rss"
awk -v a="$tool_shown" -v b="$bare_shown" -v c="$tool_exit" -v d="$bare_exit" \
  -v e="$tool_rss" -v f="$bare_rss" \
  'BEGIN { printf "ratio:         shown %.2f   exit %.2f   peak RSS %.2f\n", a / b, c / d, e / f }'
printf 'first Trend:   open  %7.1f ms   (plot module loaded)   peak RSS %6d kB\n' "$trend_ms" "$trend_rss"
