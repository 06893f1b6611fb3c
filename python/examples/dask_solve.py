#!/usr/bin/python3
"""Solves a file of cubes on a Dask cluster with the kelvaro module.

    dask_solve.py CUBES [-o ANSWERS] [--scheduler tcp://HOST:8786 | --workers N]

CUBES holds one facelet string a line ("-" reads standard input). The answers
are written in input order, one line each, as `kelvaro-cli solve` prints
them: the solution text, or "No solution!" for a line that is no cube (a
kelvaro.Failure, whose reason goes to standard error) or whose search
reached a limit (None). The cubes go to the workers as a dask.bag in
partitions; each partition is one solve_many call on a worker, with the
kelvaro.Solver that the worker opens once as it joins, on --cache (default:
the worker's own kelvaro.default_cache_dir()). A worker that closes (the
script interrupted, the cluster shut down) cancels the partitions it is
solving, which end within milliseconds, and closes its solver.

Without --scheduler the script starts a LocalCluster of --workers worker
processes on this machine; with it, it uses the cluster whose scheduler
listens there. Every worker of a real cluster needs the kelvaro module
(and its interpreter the same Python version as this one).
"""

import argparse
import logging
import os
import sys
import time

import dask.bag
from distributed import Client, LocalCluster, WorkerPlugin, get_worker

import kelvaro


class KelvaroSolver(WorkerPlugin):
    """A kelvaro.Solver in every worker process, opened as the worker joins
    the cluster (so that no partition waits for the tables) and closed as it
    leaves, after cancelling the partitions under way."""

    name = "kelvaro-solver"

    def __init__(self, cache_dir=None, accelerate=False, optimal_level=0):
        self.cache_dir = cache_dir
        self.accelerate = accelerate
        self.optimal_level = optimal_level

    def setup(self, worker):
        self.cancel = kelvaro.CancelToken()
        # The optimal tables are mapped from the cache files, so the workers
        # of one machine share one copy of them.
        self.solver = kelvaro.Solver(self.cache_dir, accelerate=self.accelerate,
                                     optimal_level=self.optimal_level)

    def teardown(self, worker):
        self.cancel.cancel()
        self.solver.close()  # waits for the cancelled partitions


def solve_partition(cubes, threads=1, **options):
    """Runs on a worker: the answers of one partition, in its order."""
    plugin = get_worker().plugins[KelvaroSolver.name]
    return plugin.solver.solve_many(list(cubes), threads=threads, cancel=plugin.cancel, **options)


def solve_on_dask(client, cubes, partition_size=200, cache_dir=None, accelerate=False,
                  threads=1, optimal_level=0, **options):
    """The answers of solve_many(cubes, **options), computed on the cluster
    of `client` in partitions of `partition_size` cubes, each solved on
    `threads` threads of its worker (the GIL is released meanwhile, so a
    worker with several Dask threads solves that many partitions at once)."""
    client.register_worker_plugin(KelvaroSolver(cache_dir, accelerate, optimal_level))
    if not cubes:
        return []
    bag = dask.bag.from_sequence(cubes, partition_size=partition_size)
    answers = bag.map_partitions(solve_partition, threads=threads, **options)
    return answers.compute()


def read_cubes(path):
    """The lines of `path`, each byte that is not UTF-8 kept as the library
    names it (solve_many drops the white space around each)."""
    stream = sys.stdin if path == "-" else open(path, encoding="utf-8", errors="surrogateescape")
    with stream:
        return list(stream)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cubes", help="file of facelet strings, one a line ('-': standard input)")
    parser.add_argument("-o", "--output", default="-", help="answers file (default: standard output)")
    parser.add_argument("--scheduler", help="address of a running scheduler, e.g. tcp://host:8786")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--worker-threads", type=int, default=1,
                        help="Dask threads per worker process of the local cluster (default 1)")
    parser.add_argument("--partition-size", type=int, default=200, help="cubes per partition")
    parser.add_argument("--threads", type=int, default=1,
                        help="solve_many threads per partition (default 1; 0: all cores of the worker)")
    parser.add_argument("--cache", help="table cache directory on the workers")
    parser.add_argument("--accelerate", action="store_true", help="also use the acceleration tables")
    parser.add_argument("--max-length", type=int, default=kelvaro.DEFAULT_MAX_LENGTH)
    parser.add_argument("--time-limit", type=int, default=kelvaro.DEFAULT_TIME_LIMIT)
    parser.add_argument("--no-separator", action="store_true", help="no '. ' between the phases")
    parser.add_argument("--optimal", action="store_true",
                        help="shortest solutions, proven shortest (prepare the tables first with "
                             "'kelvaro-cli tables --optimal LEVEL' on each machine)")
    parser.add_argument("--level", type=int, default=0, choices=range(kelvaro.OPTIMAL_LEVELS + 1),
                        help="table level of --optimal (0: the largest in the cache)")
    args = parser.parse_args(argv)
    if min(args.workers, args.worker_threads, args.partition_size) < 1 or args.threads < 0:
        parser.error("--workers, --worker-threads and --partition-size must be at least 1, "
                     "--threads at least 0")

    cubes = read_cubes(args.cubes)
    options = dict(max_length=args.max_length, time_limit=args.time_limit,
                   separator=not args.no_separator)
    if args.optimal:
        options["optimal"] = True
    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=args.worker_threads, processes=True,
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        start = time.monotonic()
        answers = solve_on_dask(client, cubes, args.partition_size, args.cache, args.accelerate,
                                args.threads, args.level, **options)
        seconds = time.monotonic() - start
    except KeyboardInterrupt:
        # Closing the cluster below closes its workers, whose solvers cancel
        # the partitions under way.
        print("dask_solve: interrupted", file=sys.stderr)
        return 130
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    out = sys.stdout if args.output == "-" else open(args.output, "w", encoding="ascii")
    with out:
        for line, answer in enumerate(answers, 1):
            if isinstance(answer, kelvaro.Failure):
                print(f"dask_solve: line {line}: {answer.reason}", file=sys.stderr)
            out.write((answer.text if answer else kelvaro.NO_SOLUTION) + "\n")
    solved = sum(isinstance(answer, kelvaro.Solution) for answer in answers)
    print(f"dask_solve: {len(cubes)} cubes, {solved} solved, {seconds:.1f} s, "
          f"{len(cubes) / max(seconds, 1e-9):.0f} cubes/s", file=sys.stderr)
    return 0 if solved == len(cubes) else 1


if __name__ == "__main__":
    sys.exit(main())
