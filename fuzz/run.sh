#!/usr/bin/env bash
# Fuzzes each reader for a bounded time and prints a table of reader,
# executions and findings.
#
#   fuzz/run.sh BUILD_DIR SECONDS PARALLEL [READER...]
#
# Corpora grow in BUILD_DIR/fuzz/corpus/<reader> (kept between runs, never
# committed); findings land in BUILD_DIR/fuzz/findings/<reader>/ as crash-*,
# leak-*, timeout-* or oom-* files; each run's logs and table go to
# BUILD_DIR/fuzz/logs/<date-time>/. A finding, once mended, belongs in
# fuzz/regressions/<reader>/ so that `make test` replays it.
set -uo pipefail

build=${1:?build dir}
seconds=${2:-60}
parallel=${3:-4}
shift 3 || true
here=$(cd "$(dirname "$0")" && pwd)
dir="$build/fuzz"
logs="$dir/logs/$(date +%Y%m%d-%H%M%S)-$$"

readers=("$@")
if [ ${#readers[@]} -eq 0 ]; then
  for exe in "$dir"/lq_fuzz_*; do
    name=${exe##*/lq_fuzz_}
    [ "$name" = seedgen ] && continue
    readers+=("$name")
  done
fi

# The sanitizer keeps freed memory aside to catch late uses (256 MB by default);
# so much of it would count against the memory limit below, which is meant to
# catch readers that balloon, so less is kept.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64}"

# Small scratch files for the readers that take a path: memory when there is some.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

run_one() {
  local reader=$1
  local corpus="$dir/corpus/$reader" findings="$dir/findings/$reader" log="$logs/$reader.log"
  mkdir -p "$corpus" "$findings" "$logs"
  local extra=("$dir/seeds/$reader")
  [ -d "$here/regressions/$reader" ] && extra+=("$here/regressions/$reader")
  # One worker each; crashes, hangs and ballooning are saved and fuzzing goes on.
  "$dir/lq_fuzz_$reader" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=512 -max_len=65536 \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "${extra[@]}" >"$log" 2>&1
  echo "$reader done"
}

echo "Fuzzing ${#readers[@]} readers for ${seconds}s each, $parallel at a time (logs in $logs)"
running=0
for r in "${readers[@]}"; do
  run_one "$r" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
# The table, also kept with the run's logs; any finding fails the run.
{
printf '\n%-12s %12s %8s  %s\n' reader execs crashes findings
for r in "${readers[@]}"; do
  log="$logs/$r.log"
  # Fork mode reports "#N: cov: ..." lines; the last one holds the total.
  execs=$(grep -oE '^#[0-9]+' "$log" 2>/dev/null | tail -1 | tr -d '#')
  found=$(find "$dir/findings/$r" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) 2>/dev/null | wc -l)
  printf '%-12s %12s %8s  %s\n' "$r" "${execs:-?}" "$found" "$([ "$found" -gt 0 ] && echo "$dir/findings/$r")"
done
} | tee "$logs/table.txt"
grep -q "$dir/findings/" "$logs/table.txt" && status=1
exit $status
