#!/usr/bin/env bash
# Runs the coverage-guided fuzz targets: builds the "fuzz" preset (clang,
# libFuzzer, ASan and UBSan), then runs every target (or those named) for
# SECONDS each, several at a time. Each starts from the corpus kept in the
# repository (fuzz/corpus/TARGET/), the reproducers of earlier findings
# (fuzz/regressions/TARGET/), the build's seeds and what earlier local runs
# left in build-fuzz/fuzz-corpus. Prints the inputs each target ran and its
# final length limit beside the longest input its format takes; a target
# whose limit stayed below it is named. Any finding (a crash, a sanitizer
# report, a leak, a hang, a broken promise of the targets) fails the run,
# and the input is kept in build-fuzz/fuzz-findings/TARGET/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]         (default 30 s; CI runs it so)
#   fuzz/run.sh --grow [SECONDS] [TARGET...]  (default 600 s) runs longer, then
#       merges what the run found into fuzz/corpus/TARGET/ (-merge=1: only the
#       inputs that add coverage, none above $keep_max bytes); commit the result
#   VEK_FUZZ_JOBS=N                           targets run at once (default 8)
set -euo pipefail
cd "$(dirname "$0")/.."

grow=0
if [ "${1:-}" = "--grow" ]; then
  grow=1
  shift
fi
seconds=${1:-$([ "$grow" -eq 1 ] && echo 600 || echo 30)}
[ $# -gt 0 ] && shift
# The largest input kept in the repository's corpus: the seeds (written by
# the build) carry the long ones.
keep_max=65536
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

# Each target's longest input: what its input format can carry. Every
# target runs without length control (-len_control=0): libFuzzer tries
# inputs up to that length at once, where growing the limit step by step
# from the longest seed left most formats' long cases out of reach of a
# run of minutes.
#   target                max_len  what fills it
declare -A limits=(
  # The package image itself, up to the 1 MiB the target takes.
  [brisa_package]="1048576"
  # The tool byte and 32 words of up to 256 characters, each with its end.
  [command_line]="8225"
  # 16 records of a kind, a choice and a length byte with up to 1,275 bytes.
  [engine_files]="20448"
  # The command byte and, for each of the 126 replies of the longest
  # command, the largest operation: an op, a count and 63 bytes to append.
  [engine_replies]="8191"
  # The reader byte, the record count and 24 records of up to 81 bytes (the
  # EFI system table text), then what the reader takes.
  [firmware_tables]="1949"
  # The row byte and the 4 KiB descriptor.
  [flash_descriptor]="4097"
  # The form byte and a known-VSCC table of its 74-byte header and the
  # 65,535 records of 7 bytes its 16-bit count can name.
  [parts_lists]="458820"
  # The choice and knob bytes and a text up to a kernel log of 256 KiB.
  [program_output]="262146"
  # The family byte and 8 VF messages of up to 4,199 bytes, each with its
  # descriptor fields and the caller's buffer size (the longer case).
  [device_mailboxes]="33809"
  # The case and knob bytes and the first MiB of a flash as a combined
  # image (the NVM word cases take 64 KiB).
  [nvm_images]="1048578"
  # The case byte and a module's offset, count and 512 bytes, and a word
  # offset with the 16,384 words of Tervo's EEPROM (the longest case).
  [pluggable_modules]="33287"
  # The check byte and a package of up to 1 MiB.
  [quarn_profiles]="1048577"
  # The case byte and 8 events of up to 4,199 data bytes, each with its
  # descriptor fields, its buffer size and a damage operation.
  [queue_replies]="34816"
  # The mode byte, the announced 16-bit length and a table of that length.
  [smbios_table]="65538"
  # The part and table bytes, a message of 1,025 words (the 12-bit length
  # of its header) and the VF's mode byte.
  [sulto_mailbox]="4103"
  # The command byte and an image of up to the fuzz platform's 1 MiB flash.
  [travlen_image_file]="1048577"
  [update_images]="1048577"
)

logs="$build/fuzz-logs"
mkdir -p "$logs"
run_one() {
  local t=$1 max_len=${limits[$1]}
  rm -rf "$build/fuzz-findings/$t"
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t"
  # New inputs go into the first folder; the others are read only.
  local inputs=("$build/fuzz-corpus/$t")
  local d
  for d in "fuzz/corpus/$t" "fuzz/regressions/$t" "$build/fuzz-seeds/$t"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  "$build/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
    -max_len="$max_len" -len_control=0 \
    -rss_limit_mb=3072 -artifact_prefix="$build/fuzz-findings/$t/" \
    "${inputs[@]}" >"$logs/$t.log" 2>&1
}

# The repository's corpus of a target, merged anew: the inputs of the kept
# corpus and of this machine's runs that add coverage, of at most keep_max
# bytes each.
merge_one() {
  local t=$1 work="$build/fuzz-merge/$t"
  rm -rf "$work"
  mkdir -p "$work/small" "$work/merged" "fuzz/corpus/$t"
  find "fuzz/corpus/$t" "$build/fuzz-corpus/$t" -type f -size -$((keep_max + 1))c \
    -exec cp -t "$work/small" {} + 2>/dev/null || true
  "$build/fuzz_$t" -merge=1 -max_len="${limits[$t]}" -timeout=60 -rss_limit_mb=3072 \
    "$work/merged" "$work/small" >"$logs/$t.merge.log" 2>&1 || return 1
  rm -rf "fuzz/corpus/$t"
  mv "$work/merged" "fuzz/corpus/$t"
  rm -rf "$work"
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
printf '%-20s %8s %8s %8s %10s %9s %9s %9s  %s\n' target max_len lim "seed max" inputs \
  "inputs/s" "new" coverage result
short=()
for t in "${targets[@]}"; do
  rc=0
  wait "${status[$t]}" || rc=$?
  log="$logs/$t.log"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  # The length limit of the last status line: what the run could still try.
  lim=$(grep -o 'lim: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  [ "${lim:-0}" -lt "${limits[$t]}" ] && short+=("$t (lim ${lim:-?} of ${limits[$t]})")
  seed_max=$(find "$build/fuzz-seeds/$t" -type f -printf '%s\n' | sort -n | tail -1)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FINDING (exit $rc)"
    failed=1
  fi
  results[$t]=$result
  printf '%-20s %8s %8s %8s %10s %9s %9s %9s  %s\n' "$t" "${limits[$t]}" "${lim:-?}" \
    "${seed_max:-0}" "$(stat number_of_executed_units)" "$(stat average_exec_per_sec)" "$(stat new_units_added)" \
    "${cov:-?}" "$result"
done

if [ ${#short[@]} -gt 0 ]; then
  echo
  echo "final length limit below the longest input of the format:"
  printf '  %s\n' "${short[@]}"
fi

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
    echo "-- once it is mended, keep the reproducer as a regression input:"
    echo "   mkdir -p fuzz/regressions/$t && cp $build/fuzz-findings/$t/* fuzz/regressions/$t/"
  done
  exit 1
fi

if [ "$grow" -eq 1 ]; then
  echo
  for t in "${targets[@]}"; do
    if merge_one "$t"; then
      echo "merged into fuzz/corpus/$t: $(find "fuzz/corpus/$t" -type f | wc -l) inputs," \
        "$(du -sk "fuzz/corpus/$t" | cut -f1) KiB"
    else
      echo "the merge of $t failed: $logs/$t.merge.log"
      failed=1
    fi
  done
  exit "$failed"
fi
