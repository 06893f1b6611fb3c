"""Checks and commands shared by the test scripts that build, install or
package the project: a failed check is recorded and reported, and the run
ends with the count of failures; a failed command ends the run at once."""

import subprocess
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed ({result.returncode}):\n"
                 f"{result.stdout}{result.stderr}")
    return result


def finish():
    if failures:
        sys.exit(f"{len(failures)} checks failed")
