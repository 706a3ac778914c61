#!/usr/bin/env bash
# A fuzz campaign on every reader of outside or stored data (fuzz/README.md): builds the libFuzzer
# targets with clang in build/fuzz, then runs each for SECONDS (default 600) in fork mode, starting
# from its seed corpus and dictionary, and prints the executions and findings per target.
#
#   scripts/fuzz.sh [SECONDS]
#
# Environment: FUZZ_TARGETS (names, default all), FUZZ_JOBS (forked jobs per target, default 4),
# FUZZ_PARALLEL (targets at once, default 2; cores used = FUZZ_JOBS x FUZZ_PARALLEL).
# The grown corpora stay in build/fuzz/corpus/<target>, findings (crash-, timeout-, oom-, leak-
# files) in build/fuzz/findings/<target>, logs in build/fuzz/logs. Exit status 1 when anything was
# found. A finding becomes a reproducer in fuzz/repro/<target>/, which the test suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-600}
JOBS=${FUZZ_JOBS:-4}
PARALLEL=${FUZZ_PARALLEL:-2}
ALL="player_record map_stars config_record config_reply level_table layout template sandbox_settings
  store_settings store_ledger app_settings task_table notification_table battle_tables task_record
  battle_pass_record leaderboard_record avatar_record purchase_record level_chest server_form
  receipt_token server_configs event_line server_request_frame"
TARGETS=${FUZZ_TARGETS:-$ALL}

scripts/setup.sh --fuzz
# Optimised (with line tables for the reports): the search runs several times as many inputs.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_FUZZ=ON \
  -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_all

OUT=build/fuzz
mkdir -p "$OUT/logs"
# The targets write the game's files for every input: keep them in memory, away from the disk.
SCRATCH=$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/tw-fuzz.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
export TMPDIR=$SCRATCH
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

dict_of() {
  case $1 in
    player_record | map_stars | config_record | *_record) echo fuzz/dict/record.dict ;;
    *) echo fuzz/dict/json.dict ;;
  esac
}

# Inputs longer than this are cut: a few KB already reach every path of these readers, and the time
# per input grows with its size (the board, the table, the records' lists).
max_len_of() {
  case $1 in
    layout) echo 2048 ;;
    template) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1
  mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t"
  # The first folder takes what the search finds; the seeds and reproducers are read only.
  local seeds=("fuzz/corpus/$t")
  [ -d "fuzz/repro/$t" ] && seeds+=("fuzz/repro/$t")
  # The shipped layouts and templates as they are now, besides the copies among the seeds.
  case $t in
    layout) seeds+=(data/Levels) ;;
    template) seeds+=(data/ui) ;;
  esac
  # -len_control=0: fork mode's short jobs would otherwise never let the length limit grow, and
  # nearly every record or JSON file cut that short is refused before the interesting part.
  "$OUT/fuzz/fuzz_$t" -fork="$JOBS" -len_control=0 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -rss_limit_mb=2048 -malloc_limit_mb=128 -timeout=10 -max_total_time="$SECONDS_PER_TARGET" \
    -max_len="$(max_len_of "$t")" -dict="$(dict_of "$t")" -artifact_prefix="$OUT/findings/$t/" \
    "$OUT/corpus/$t" "${seeds[@]}" >"$OUT/logs/$t.log" 2>&1 || true
}

running=0
for t in $TARGETS; do
  echo "fuzzing $t for ${SECONDS_PER_TARGET}s on $JOBS jobs"
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

found=0
printf '%-14s %14s %8s %8s %8s %10s\n' target executions crashes timeouts ooms artifacts
for t in $TARGETS; do
  # Fork mode reports "#EXECS: cov: ... oom/timeout/crash: O/T/C ..." as it goes; the last line counts.
  last=$(grep -E '^#[0-9]+: cov:' "$OUT/logs/$t.log" | tail -1 || true)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  otc=$(grep -oE 'oom/timeout/crash: [0-9]+/[0-9]+/[0-9]+' <<<"$last" | cut -d' ' -f2 || true)
  IFS=/ read -r ooms timeouts crashes <<<"${otc:-0/0/0}"
  artifacts=$(find "$OUT/findings/$t" -type f | wc -l)
  printf '%-14s %14s %8s %8s %8s %10s\n' "$t" "${execs:-0}" "$crashes" "$timeouts" "$ooms" "$artifacts"
  [ $((crashes + timeouts + ooms + artifacts)) -gt 0 ] && found=1
done
[ "$found" -eq 0 ] || echo "findings are in $OUT/findings/<target>/ (logs in $OUT/logs/)"
exit "$found"
