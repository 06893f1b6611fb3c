#!/usr/bin/python3
"""Measures the Python module against the C++ library and the command line.

    python_bench.py overhead   --cpp build/dev/bench/kelvaro_call_benchmark
    python_bench.py throughput --cli build/dev/cli/kelvaro-cli [--count N] [--threads T]
    python_bench.py dask       [--count N] [--worker-threads W]

overhead:   kelvaro.solve() per call on cubes a few moves from solved against
            the C++ solve() of the same cubes (Google Benchmark, median of 7).
throughput: solve_many() against `kelvaro-cli solve --threads T` on the same
            random cubes (the answers must agree), --rounds runs of each,
            alternating; the median and the best of each, and the median of
            the ratios within a round.
dask:       one Dask worker process with W threads (dask_solve.py's pipeline
            on a LocalCluster) against solve_many(threads=W) on the same cubes.

Run with PYTHONPATH naming the build tree's python/ folder; the tables come
from --cache (default: kelvaro.default_cache_dir()).
"""

import argparse
import json
import logging
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

import kelvaro

# The solved cube after U, after R U, and after D' L2 (those of call_benchmark.cpp).
QUICK_CUBES = [
    "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB",
    "UUUUUUFFFUBBRRRRRRRRRFFDFFDDDBDDBDDBFFDLLLLLLLLLUBBUBB",
    "DUUDUUDUURRRRRRBBBLFFBFFBRRUDDUDDUDDFFFLLLLLLBBRBBFLLF",
]


def overhead(args):
    done = subprocess.run(
        [args.cpp, "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        env=dict(os.environ, KELVARO_CACHE_DIR=args.cache), capture_output=True, text=True,
        check=True)
    medians = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            medians[int(b["run_name"].split("/")[1])] = b["real_time"] * scale
    print("cube  C++ solve()  Python solve()  difference (microseconds per call)")
    for k, cube in enumerate(QUICK_CUBES):
        kelvaro.solve(cube)
        number = 20000
        runs = [t / number * 1e6 for t in timeit.repeat(lambda: kelvaro.solve(cube),
                                                         number=number, repeat=7)]
        python = statistics.median(runs)
        print(f"{k:4}  {medians[k]:11.2f}  {python:14.2f}  {python - medians[k]:10.2f}")


def throughput(args):
    cubes = kelvaro.random_cubes(args.count, args.seed)
    threads = args.threads or os.cpu_count()
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "cubes.txt"
        path.write_text("\n".join(cubes) + "\n")
        cli, module = [], []
        for _ in range(args.rounds):
            start = time.monotonic()
            with open(path) as stdin:
                printed = subprocess.run(
                    [args.cli, "solve", "--threads", str(threads), "--cache", args.cache],
                    stdin=stdin, capture_output=True, text=True, check=True).stdout
            cli.append(args.count / (time.monotonic() - start))
            start = time.monotonic()
            answers = kelvaro.solve_many(cubes, threads=threads)
            module.append(args.count / (time.monotonic() - start))
            assert printed.splitlines() == answers, "the answers differ"
    print(f"{args.count} cubes of seed {args.seed}, {threads} threads, {args.rounds} rounds")
    for name, runs in [(f"kelvaro-cli solve --threads {threads}", cli),
                       (f"kelvaro.solve_many(threads={threads})", module)]:
        print(f"{name}: median {statistics.median(runs):.0f}, best {max(runs):.0f} cubes/s "
              f"(runs: {', '.join(f'{r:.0f}' for r in runs)})")
    # On a shared machine the load moves between rounds: the ratio within
    # each round (run back to back) is the steadier figure.
    pairs = statistics.median(m / c for m, c in zip(module, cli))
    print(f"solve_many / cli: {pairs:.3f} (median of the rounds' ratios), "
          f"medians {statistics.median(module) / statistics.median(cli):.3f}, "
          f"best {max(module) / max(cli):.3f}")


def dask(args):
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "python/examples"))
    import dask_solve
    from distributed import Client, LocalCluster

    cubes = kelvaro.random_cubes(args.count, args.seed)
    with LocalCluster(n_workers=1, threads_per_worker=args.worker_threads, processes=True,
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as client:
        dask_solve.solve_on_dask(client, cubes[:args.worker_threads], cache_dir=args.cache)
        start = time.monotonic()
        answers = dask_solve.solve_on_dask(client, cubes, args.partition_size,
                                           cache_dir=args.cache)
        on_dask = args.count / (time.monotonic() - start)
    start = time.monotonic()
    expected = kelvaro.solve_many(cubes, threads=args.worker_threads)
    local = args.count / (time.monotonic() - start)
    assert answers == expected, "the answers differ"
    print(f"{args.count} cubes of seed {args.seed}, partitions of {args.partition_size}")
    print(f"one Dask worker, {args.worker_threads} threads: {on_dask:8.0f} cubes/s")
    print(f"solve_many(threads={args.worker_threads}):      {local:8.0f} cubes/s")
    print(f"worker / solve_many: {on_dask / local:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cache", default=None, help="table cache directory")
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("overhead")
    p.add_argument("--cpp", required=True, help="path of kelvaro_call_benchmark")
    p = commands.add_parser("throughput")
    p.add_argument("--cli", required=True, help="path of kelvaro-cli")
    p.add_argument("--count", type=int, default=10000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--threads", type=int, default=0, help="0: one per core")
    p.add_argument("--rounds", type=int, default=5)
    p = commands.add_parser("dask")
    p.add_argument("--count", type=int, default=2000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--worker-threads", type=int, default=1)
    p.add_argument("--partition-size", type=int, default=200)
    args = parser.parse_args()
    args.cache = args.cache or kelvaro.default_cache_dir()
    kelvaro.prepare_tables(args.cache)
    {"overhead": overhead, "throughput": throughput, "dask": dask}[args.command](args)


if __name__ == "__main__":
    main()
