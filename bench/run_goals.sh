#!/usr/bin/env bash
# Runs the benchmarks that carry goals, briefly, from a release build
# folder (default build-bench); exits 1 when any goal was missed or any
# benchmark failed. Each benchmark prints its misses and a last line
# "N goals checked, M missed, F benchmarks failed".
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF
#   cmake --build build-bench --target $(bash bench/run_goals.sh --targets)
#   bash bench/run_goals.sh build-bench
set -u
benchmarks="quarn_admin_queue brisa_flash selka_eeprom_transmit tervo_traffic platform_setup
  ecam_locate quarn_nvm_update tervo_nvm tervo_flash gelda_vf gelda_generations gelda_traffic
  gelda_loopback gelda_virtual_time"
if [ "${1:-}" = "--targets" ]; then
  for b in $benchmarks; do printf 'bench_%s ' "$b"; done
  echo
  exit 0
fi
dir=${1:-build-bench}
failed=""
for b in $benchmarks; do
  echo "== bench_$b"
  if ! "$dir/bench_$b" --benchmark_min_time=0.05 --benchmark_color=false; then
    failed="$failed bench_$b"
  fi
done
if [ -n "$failed" ]; then
  echo "goals missed in:$failed"
  exit 1
fi
echo "every goal held"
