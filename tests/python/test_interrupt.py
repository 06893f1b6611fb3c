"""Ctrl-C stops a long solve_many: the process gets its KeyboardInterrupt
within moments instead of solving 100,000 cubes first, and a token of the
caller's stays as it was."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

PROGRAM = textwrap.dedent("""
    import sys, kelvaro
    kelvaro.prepare_tables()
    cubes = kelvaro.random_cubes(100_000, 5)
    token = kelvaro.CancelToken()
    print("solving", flush=True)
    try:
        kelvaro.solve_many(cubes, threads=int(sys.argv[1]), cancel=token)
    except KeyboardInterrupt:
        print("interrupted", token.cancelled(), flush=True)
        sys.exit(3)
    print("finished", flush=True)
""")


@pytest.mark.parametrize("threads", [1, 2])
def test_sigint_interrupts_solve_many(threads):
    child = subprocess.Popen([sys.executable, "-c", PROGRAM, str(threads)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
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
    assert out == "interrupted False\n"
