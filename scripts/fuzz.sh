#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, with address and undefined-behaviour
# sanitizers) in build/rel-fuzz and runs all of them at the same time for
# SECONDS each (default 30). Fails on any crash, failed check, leak or hang.
#
#   scripts/fuzz.sh          # the short run of ./test.sh
#   scripts/fuzz.sh 600      # a longer run: ten minutes per target
#
# New inputs go to build/rel-fuzz/fuzz-work/<target>/corpus, crashing ones to
# .../artifacts; the seed corpora in tests/fuzz/corpus/ are only read. The
# figures of each run are kept in build/rel-fuzz/fuzz-work/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
dir=build/rel-fuzz
work=$dir/fuzz-work

CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVARO_FUZZ=ON -DKELVARO_BUILD_TESTS=OFF -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target kelvaro_fuzzers

targets=()
for source in tests/fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" _fuzzer.cpp)
  if [ -x "$dir/tests/fuzz/kelvaro_${name}_fuzzer" ]; then targets+=("$name"); fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz target is built" >&2
  exit 1
fi

# Every fuzzer replays its seed corpus once before the timed runs; the first
# replay of the solver's fuzzer also fills the table cache of this build.
for name in "${targets[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  "$dir/tests/fuzz/kelvaro_${name}_fuzzer" -runs=0 -artifact_prefix="$work/$name/artifacts/" \
    "tests/fuzz/corpus/$name" \
    >"$work/$name/replay.log" 2>&1 || { tail -n 40 "$work/$name/replay.log"; exit 1; }
done

pids=()
for name in "${targets[@]}"; do
  "$dir/tests/fuzz/kelvaro_${name}_fuzzer" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
    "$work/$name/corpus" "tests/fuzz/corpus/$name" >"$work/$name/run.log" 2>&1 &
  pids+=($!)
done

status=0
summary=$(printf '%-16s %12s %14s  %s\n' target exec/s executions result)
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  result=clean
  if ! wait "${pids[$i]}"; then
    result=FAILED
    status=1
    echo "---- $name failed; end of its log ($work/$name/run.log):" >&2
    tail -n 40 "$work/$name/run.log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/run.log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name/run.log" | tail -n 1)
  summary+=$'\n'$(printf '%-16s %12s %14s  %s' "$name" "${rate:-?}" "${runs:-?}" "$result")
done
echo "$summary"
{ date -u '+%F %T UTC'; echo "seconds per target: $seconds"; echo "$summary"; echo; } \
  >>"$work/summary.txt"
exit $status
