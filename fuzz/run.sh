#!/usr/bin/env bash
# Runs the coverage-guided fuzz targets: builds the "fuzz" preset (clang,
# libFuzzer, ASan and UBSan), then runs every target (or those named) for
# SECONDS each, several at a time, starting from the build's seeds and the
# corpus that earlier runs left in build-fuzz/fuzz-corpus. Prints the inputs
# each target ran; any finding (a crash, a sanitizer report, a leak, a
# hang, a broken promise of the targets) fails the run, and the input is
# kept in build-fuzz/fuzz-findings/TARGET/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      (default 30 s; CI runs it so)
#   VEK_FUZZ_JOBS=N                        targets run at once (default 8)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
[ $# -gt 0 ] && shift
jobs=${VEK_FUZZ_JOBS:-8}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/targets/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# Short allocation stacks keep the allocator quick; a finding is replayed
# with the full ones below.
export ASAN_OPTIONS="detect_leaks=1:malloc_context_size=8:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

logs="$build/fuzz-logs"
mkdir -p "$logs"
run_one() {
  local t=$1
  rm -rf "$build/fuzz-findings/$t"
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t"
  "$build/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -rss_limit_mb=3072 -artifact_prefix="$build/fuzz-findings/$t/" \
    "$build/fuzz-corpus/$t" "$build/fuzz-seeds/$t" >"$logs/$t.log" 2>&1
}

declare -A status
running=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz_$t" ] || { echo "no fuzz target $t"; exit 2; }
  run_one "$t" &
  status[$t]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done

failed=0
printf '%-20s %10s %9s %9s %9s  %s\n' target inputs "inputs/s" "new" coverage result
for t in "${targets[@]}"; do
  rc=0
  wait "${status[$t]}" || rc=$?
  log="$logs/$t.log"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FINDING (exit $rc)"
    failed=1
  fi
  printf '%-20s %10s %9s %9s %9s  %s\n' "$t" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$(stat new_units_added)" "${cov:-?}" "$result"
done

if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    if ls "$build/fuzz-findings/$t/"* >/dev/null 2>&1; then
      echo
      echo "== $t: $(ls "$build/fuzz-findings/$t/")"
      grep -E -A30 '==[0-9]+==ERROR|fuzz finding|runtime error|deadly signal|timeout after' \
        "$logs/$t.log" | head -80
    fi
  done
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, no finding"
