#!/usr/bin/env bash
# ThreadSanitizer run of everything that uses threads: the parallel table
# generation, the threaded batch solver (`solve --threads`, whose last cubes
# are split, and its early stop when nobody reads the answers), one cube split over threads (`solve --split`, a budget),
# `bench --threads` and `bench --split`, and the tests of concurrent first
# preparation, of threaded solving, of split searches and of the solver
# handle (its threads, streaming batches and cancellation). Fails on any data
# race report.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/rel-tsan
cubes=${KELVARO_TSAN_CUBES:-200}

# Line tables only (-g1) and -Og for the test programs' own code, as in
# ./test.sh: the reports keep their files and lines, the code under test is
# optimised as usual, and the build takes less time.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TSAN=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKELVARO_TEST_COMPILE_OPTIONS=-Og \
  -DKELVARO_WERROR=ON -DKELVARO_BUILD_APP=OFF -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target kelvaro-cli kelvaro_tables_test kelvaro_solve_test kelvaro_bench_test \
  kelvaro_split_search_test kelvaro_piece_store_test kelvaro_solver_test

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
cli=$dir/cli/kelvaro-cli
work=$dir/tsan-work
rm -rf "$work"
mkdir -p "$work"

echo "tsan: table generation on an empty cache"
"$cli" tables --cache "$work/cache" >/dev/null 2>"$work/tables.log" ||
  { cat "$work/tables.log"; exit 1; }

echo "tsan: solve --threads 8 on $cubes random cubes"
"$cli" random "$cubes" --seed 3 >"$work/cubes"
"$cli" solve --threads 8 --cache "$work/cache" <"$work/cubes" >"$work/answers-8" 2>"$work/solve.log" ||
  { cat "$work/solve.log"; exit 1; }
# The answers of one thread, which has nothing to race with: from the normal
# build when it is there (in a fraction of the time), else from this one.
reference=build/test/cli/kelvaro-cli
[ -x "$reference" ] || reference=$cli
"$reference" solve --threads 1 --cache "$work/cache" <"$work/cubes" >"$work/answers-1"
cmp "$work/answers-1" "$work/answers-8"
[ "$(wc -l <"$work/answers-8")" -eq "$cubes" ]

echo "tsan: solve --threads 4 stopped by a reader that goes away"
status=$( (trap '' PIPE; yes "$(head -n 1 "$work/cubes")" |
  "$cli" solve --threads 4 --cache "$work/cache" 2>"$work/stop.log" | head -n 1 >/dev/null;
  echo "${PIPESTATUS[1]}") )
[ "$status" -eq 1 ] || { echo "solve ended with status $status"; cat "$work/stop.log"; exit 1; }

echo "tsan: solve --split --threads 4 and a budget on 20 of them"
head -n 20 "$work/cubes" >"$work/cubes-20"
head -n 20 "$work/answers-1" >"$work/answers-20"
"$cli" solve --split --threads 4 --cache "$work/cache" <"$work/cubes-20" >"$work/split-4" 2>"$work/split.log" ||
  { cat "$work/split.log"; exit 1; }
cmp "$work/answers-20" "$work/split-4"
"$cli" solve --threads 3 --budget 0.05 --cache "$work/cache" <"$work/cubes-20" >/dev/null 2>"$work/budget.log" ||
  { cat "$work/budget.log"; exit 1; }

echo "tsan: bench --threads 4 and --split"
"$cli" bench --count 20 --split --threads 4 --cache "$work/cache" >/dev/null 2>"$work/bench-split.log" ||
  { cat "$work/bench-split.log"; exit 1; }
"$cli" bench --count 40 --threads 4 --cache "$work/cache" >/dev/null 2>"$work/bench.log" ||
  { cat "$work/bench.log"; exit 1; }

echo "tsan: threaded tests"
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 900 \
  -R 'TablePreparation\.Concurrent|ThreadsGiveTheSameAnswers|BenchCommand\.Signature|SplitSearchTest|BudgetTest|PieceStoreTest|SolverTest'
