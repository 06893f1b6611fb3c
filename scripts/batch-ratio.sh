#!/usr/bin/env bash
# Throughput of one `solve --threads T` process on a batch of random cubes
# against T independent one-thread `solve` processes sharing the same cubes
# (each takes every T-th cube), measured one after the other in the same run.
#
#   scripts/batch-ratio.sh CLI CACHE T [COUNT [SEED [EXTRA SOLVE OPTIONS...]]]
#
# Prints both wall times and the ratio of the throughputs (above 1: the one
# process is faster); fails when the two give different answers.
set -euo pipefail
cli=$1 cache=$2 threads=$3 count=${4:-200} seed=${5:-1}
shift $(($# < 5 ? $# : 5))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" random "$count" --seed "$seed" >"$work/cubes"
for ((k = 0; k < threads; ++k)); do
  awk -v t="$threads" -v k="$k" 'NR % t == k' "$work/cubes" >"$work/part-$k"
done
now() { date +%s.%N; }

start=$(now)
"$cli" solve --quiet --cache "$cache" --threads "$threads" "$@" <"$work/cubes" >"$work/one"
one=$(echo "$(now) - $start" | bc)

start=$(now)
for ((k = 0; k < threads; ++k)); do
  "$cli" solve --quiet --cache "$cache" --threads 1 "$@" <"$work/part-$k" >"$work/out-$k" &
done
wait
many=$(echo "$(now) - $start" | bc)

# The answers of the independent processes, back in input order.
paste -d '\n' $(for ((k = 1; k <= threads; ++k)); do echo "$work/out-$((k % threads))"; done) |
  awk 'NF' >"$work/merged"
awk 'NF' "$work/one" | cmp -s - "$work/merged" || { echo "batch-ratio: the answers differ" >&2; exit 1; }

printf 'threads %d, %d cubes: one process %.3f s, %d processes %.3f s, throughput ratio %.3f\n' \
  "$threads" "$count" "$one" "$threads" "$many" "$(echo "$many / $one" | bc -l)"
