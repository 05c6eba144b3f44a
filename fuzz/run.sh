#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs each
# for SECONDS (default 60) on its corpus, fuzz/corpus/<target>/ (kept as it is; what a run adds
# goes to <build>/fuzz-corpus/<target>/). A finding (crash, sanitizer report, time-out, memory
# blow-up) fails the run and leaves its input in <build>/fuzz-findings/.
# Build directory: build-asan (or KT730_SANITIZE_DIR), shared with scripts/sanitize.sh.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
dir=${KT730_SANITIZE_DIR:-build-asan}

# The longest input each target is given: typed texts are short, a reply block is up to 2048
# bytes (the receive path's pieces reach it), a request to the simulator up to 4096, a
# configuration file past the reader's size limit (1 MiB; a real file is about 7 kB), so that the
# large seed grows over it and the nested one (100 kB, 50,000 levels) is read whole.
declare -A max_len=(
  [fuzz_hex_input]=256 [fuzz_int_text]=128 [fuzz_number_text]=64 [fuzz_ieee754_input]=256
  [fuzz_sim_module]=4096 [fuzz_receive_path]=4096 [fuzz_module_client]=4096
  [fuzz_config_file]=1048600 [fuzz_telnet_codec]=4096 [fuzz_units_file]=70000
)
targets=("$@")
((${#targets[@]})) || targets=(fuzz_hex_input fuzz_int_text fuzz_number_text fuzz_ieee754_input
                               fuzz_sim_module fuzz_receive_path fuzz_module_client
                               fuzz_config_file fuzz_telnet_codec fuzz_units_file)

scripts/setup.sh
scripts/sanitized_cmake.sh "$dir"
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
source scripts/sanitizer_env.sh
# libFuzzer reports leaks itself, per input; the window keeps its Qt objects for the whole run.
# Short allocation stacks and a smaller quarantine (still many inputs' worth of freed memory)
# nearly double the receive path's inputs per second, where recording every allocation's stack
# was the largest cost. To see a finding's full allocation stacks, replay its input alone after
# sourcing scripts/sanitizer_env.sh (the target with the file as its argument).
export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0:malloc_context_size=4:quarantine_size_mb=64"

# One target per core at a time; each reports when it ends, in the order of the list.
fuzz_one() {
  local target=$1
  local work="$dir/fuzz-corpus/$target" findings="$dir/fuzz-findings"
  mkdir -p "$work" "$findings"
  local log="$findings/$target.log"
  "$dir/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1
}
lanes=$(nproc)
pids=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= lanes)); do wait -n || true; done
  fuzz_one "$target" &
  pids+=($!)
done
failed=()
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$dir/fuzz-findings/$target.log"
  echo "== $target ($seconds s)"
  if wait "${pids[$i]}"; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || tail -n 3 "$log"
  else
    tail -n 40 "$log"
    echo "!! $target: a finding; input and log in $dir/fuzz-findings/"
    failed+=("$target")
  fi
done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
