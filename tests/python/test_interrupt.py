"""Ctrl-C stops a long solve_many: the process gets its KeyboardInterrupt
between two chunks instead of solving 100,000 cubes first."""

import os
import signal
import subprocess
import sys
import textwrap
import time

PROGRAM = textwrap.dedent("""
    import sys, kelvaro
    kelvaro.prepare_tables()
    cubes = kelvaro.random_cubes(100_000, 5)
    print("solving", flush=True)
    try:
        kelvaro.solve_many(cubes, threads=1)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(3)
    print("finished", flush=True)
""")


def test_sigint_interrupts_solve_many():
    child = subprocess.Popen([sys.executable, "-c", PROGRAM], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "solving\n"
        time.sleep(1)  # well inside the solve, which takes minutes
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 3, err
    assert out == "interrupted\n"
