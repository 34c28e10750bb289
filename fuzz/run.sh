#!/usr/bin/env bash
# Runs the coverage-guided fuzz targets: builds the "fuzz" preset (clang,
# libFuzzer, ASan and UBSan), then runs every target (or those named) for
# SECONDS each, several at a time, starting from the build's seeds and the
# corpus that earlier runs left in build-fuzz/fuzz-corpus. Prints the inputs
# each target ran; any finding (a crash, a sanitizer report, a leak, a
# hang, a broken promise of the targets) fails the run, and the input is
# kept in build-fuzz/fuzz-findings/TARGET/. Each target runs with the
# maximum length its input format needs (the table below), printed beside
# its figures with the length of its largest seed.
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

# Each target's longest input, what its input format can carry, and its
# length control: 0 lets libFuzzer try long inputs at once (where short
# ones reach little of the format), the default 100 grows them step by step.
#   target                max_len  len_control  what fills it
declare -A limits=(
  # The package image itself, up to the 1 MiB the target takes.
  [brisa_package]="1048576 100"
  # The tool byte and 32 words of up to 256 characters, each with its end.
  [command_line]="8225 100"
  # 16 records of a kind, a choice and a length byte with up to 1,275 bytes.
  [engine_files]="20448 0"
  # The command byte and, for each of the 126 replies of the longest
  # command, the largest operation: an op, a count and 63 bytes to append.
  [engine_replies]="8191 0"
  # The reader byte, the record count and 24 records of up to 81 bytes (the
  # EFI system table text), then what the reader takes.
  [firmware_tables]="1949 100"
  # The row byte and the 4 KiB descriptor.
  [flash_descriptor]="4097 0"
  # The form byte and a known-VSCC table of its 74-byte header and the
  # 65,535 records of 7 bytes its 16-bit count can name.
  [parts_lists]="458820 100"
  # The choice and knob bytes and a text up to a kernel log of 256 KiB.
  [program_output]="262146 100"
  # The family byte and 8 VF messages of up to 4,199 bytes, each with its
  # descriptor fields and the caller's buffer size (the longer case).
  [device_mailboxes]="33809 100"
  # The case and knob bytes and the first MiB of a flash as a combined
  # image (the NVM word cases take 64 KiB).
  [nvm_images]="1048578 100"
  # The case byte and a module's offset, count and 512 bytes, and a word
  # offset with the 16,384 words of Tervo's EEPROM (the longest case).
  [pluggable_modules]="33287 100"
  # The check byte and a package of up to 1 MiB.
  [quarn_profiles]="1048577 100"
  # The case byte and 8 events of up to 4,199 data bytes, each with its
  # descriptor fields, its buffer size and a damage operation.
  [queue_replies]="34816 100"
  # The mode byte, the announced 16-bit length and a table of that length.
  [smbios_table]="65538 100"
  # The part and table bytes, a message of 1,025 words (the 12-bit length
  # of its header) and the VF's mode byte.
  [sulto_mailbox]="4103 0"
  # The command byte and an image of up to the fuzz platform's 1 MiB flash.
  [travlen_image_file]="1048577 100"
  [update_images]="1048577 100"
)

logs="$build/fuzz-logs"
mkdir -p "$logs"
run_one() {
  local t=$1
  read -r max_len len_control <<<"${limits[$t]}"
  rm -rf "$build/fuzz-findings/$t"
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t"
  "$build/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -max_len="$max_len" -len_control="$len_control" \
    -rss_limit_mb=3072 -artifact_prefix="$build/fuzz-findings/$t/" \
    "$build/fuzz-corpus/$t" "$build/fuzz-seeds/$t" >"$logs/$t.log" 2>&1
}

declare -A status
running=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz_$t" ] || { echo "no fuzz target $t"; exit 2; }
  [ -n "${limits[$t]:-}" ] || { echo "fuzz target $t has no maximum length in $0"; exit 2; }
  run_one "$t" &
  status[$t]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done

failed=0
declare -A results
printf '%-20s %8s %8s %10s %9s %9s %9s  %s\n' target max_len "seed max" inputs "inputs/s" \
  "new" coverage result
for t in "${targets[@]}"; do
  rc=0
  wait "${status[$t]}" || rc=$?
  log="$logs/$t.log"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  seed_max=$(find "$build/fuzz-seeds/$t" -type f -printf '%s\n' | sort -n | tail -1)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FINDING (exit $rc)"
    failed=1
  fi
  results[$t]=$result
  printf '%-20s %8s %8s %10s %9s %9s %9s  %s\n' "$t" "${limits[$t]%% *}" "${seed_max:-0}" \
    "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" "$(stat new_units_added)" \
    "${cov:-?}" "$result"
done

if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    [ "${results[$t]}" = ok ] && continue
    log="$logs/$t.log"
    echo
    echo "== $t: ${results[$t]}; kept: $(ls "$build/fuzz-findings/$t/" 2>/dev/null | tr '\n' ' ')"
    grep -E -A30 '==[0-9]+==ERROR|fuzz finding|runtime error|deadly signal|timeout after' \
      "$log" | head -80 || true
    echo "-- the end of $log:"
    tail -n 15 "$log" || true
  done
  exit 1
fi
