#!/usr/bin/env bash
# Runs every benchmark on the build in BUILD_DIR (default build/, which must hold kt730-config,
# sim/kt730-sim and bench/) and prints their figures. Full mode takes about four minutes.
#   bench/run.sh [--short] [BUILD_DIR]
# --short runs each one briefly, as CI does, to show that it runs: its figures mean little, and a
# benchmark fails the run only when it cannot run, never on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config  # no remembered window or port from a user's session

if ((short)); then
  startup_runs=3 idle_seconds=2 receive_rounds=3 log_entries=2000 client_rounds=3
  plot_hours=1 plot_draws=10 trend_seconds=2 trend_hours=1 config_reads=1
else
  startup_runs=21 idle_seconds=10 receive_rounds=21 log_entries=10000 client_rounds=50
  plot_hours=24 plot_draws=200 trend_seconds=20 trend_hours=24 config_reads=11
fi

echo "== start-up and memory (bench/startup.sh, $startup_runs runs)"
bench/startup.sh "$build" "$startup_runs"
echo "== idle with the port open ($idle_seconds s)"
"$build/bench/link_bench" idle "$idle_seconds" 2>/dev/null
echo "== receive path ($receive_rounds rounds, log pane shown holding $log_entries entries)"
"$build/bench/link_bench" receive "$receive_rounds" --log-entries "$log_entries" 2>/dev/null
echo "== session log ($log_entries entries of 2048 bytes)"
"$build/bench/link_bench" log "$log_entries" 2>/dev/null
echo "== module client, $client_rounds exchanges of each kind against the simulator"
"$build/bench/client_bench" "$client_rounds"
echo "== configuration reader, files up to its 1 MiB limit ($config_reads reads each)"
"$build/bench/config_bench" "$config_reads"
echo "== module client through ser2net against the pseudo-terminal, $client_rounds exchanges of each kind"
"$build/bench/server_bench" "$client_rounds"
if ((short)); then
  echo "== finding: a sweep that finds the module at once and a 0-5 HART scan against the simulator"
  bench/find_bench.sh --short "$build"
else
  echo "== finding: a full line-settings sweep and a 0-15 HART scan against the simulator"
  bench/find_bench.sh "$build"
fi
if ((short)); then
  echo "== one file to three modules at once against one alone: one run of each"
  bench/bulk_write_bench.sh --short "$build"
else
  echo "== one file to three modules at once against one alone: 5 runs of each"
  bench/bulk_write_bench.sh "$build" 5
fi
echo "== trend plot: $plot_hours h of 10 series held at 1 s, one more round appended and drawn"
"$build/bench/plot_bench" --library qcustomplot --hours "$plot_hours" --draws "$plot_draws" 2>/dev/null
echo "== trend polling the simulator, $trend_hours h held: the window's 10 ms ticker ($trend_seconds s each)"
"$build/bench/trend_bench" "$trend_seconds" --hours "$trend_hours" 2>/dev/null
