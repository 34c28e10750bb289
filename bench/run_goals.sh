#!/usr/bin/env bash
# Runs the benchmarks that carry goals, briefly, from a release build
# folder (default build-bench); exits 1 when any goal was missed or any
# benchmark failed (with VEK_BENCH_REAL_TIME=report, goals on real time are
# printed but do not fail: see bench/goals.h). Each benchmark prints its misses and a last line
# "N goals checked, M missed, F benchmarks failed".
#   cmake --preset bench && cmake --build --preset bench
#   bash bench/run_goals.sh build-bench
set -u
benchmarks="quarn_admin_queue brisa_flash selka_eeprom_transmit tervo_traffic platform_setup
  ecam_locate quarn_nvm_update tervo_nvm tervo_flash gelda_vf gelda_generations gelda_traffic
  gelda_loopback gelda_virtual_time adapter_dispatch emulator_memory nvm_read_back"
# The fuzz targets' inputs a second (bench/fuzz_speed.cpp), one per target.
for src in "$(dirname "$0")"/../fuzz/targets/*.cpp; do
  benchmarks="$benchmarks fuzz_$(basename "$src" .cpp)"
done
if [ "${1:-}" = "--targets" ]; then
  for b in $benchmarks; do printf 'bench_%s ' "$b"; done
  echo
  exit 0
fi
dir=${1:-build-bench}
failed=""
run() { "$dir/bench_$1" --benchmark_min_time=0.05 --benchmark_color=false; }
for b in $benchmarks; do
  echo "== bench_$b"
  # A real-time goal can be missed on a machine busy with other work: a
  # benchmark that misses is run once more, and fails only when it misses
  # again (a count goal misses every time).
  if ! run "$b" && ! { echo "== bench_$b once more"; run "$b"; }; then
    failed="$failed bench_$b"
  fi
done
if [ -n "$failed" ]; then
  echo "goals missed in:$failed"
  exit 1
fi
[ "${VEK_BENCH_REAL_TIME:-}" = report ] && echo "every count goal held (real-time goals: see above)" || echo "every goal held"
