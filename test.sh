#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds every
# configuration and runs the whole test suite: the normal build (warnings as
# errors), then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the extra stages (thread sanitizer,
# fuzzing) when they exist.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
# Debug information of line tables only (-g1): stack traces and sanitizer
# reports keep their files and lines, the code is the same as with -g, and
# GCC spends about 30 % less time on each test program. The test programs'
# own code is compiled with -Og (the code under test keeps the build type's
# optimisation), which halves their compile time again.
line_tables=-g1
stage() { printf '\n==== %s ====\n' "$*"; }

configure_and_build() {  # dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKELVARO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

stage "format"
./scripts/check-format.sh

stage "build: RelWithDebInfo"
configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $line_tables -DNDEBUG" -DKELVARO_TEST_COMPILE_OPTIONS=-Og
stage "tests: RelWithDebInfo"
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600

stage "build: address and undefined-behaviour sanitizers"
configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DKELVARO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 $line_tables" -DKELVARO_TEST_COMPILE_OPTIONS=-Og \
  -DKELVARO_BUILD_BENCH=OFF
stage "tests: address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900 -LE 'e2e|no-sanitizer'

for extra in scripts/test-stages/*.sh; do
  [ -e "$extra" ] || continue
  stage "extra: $(basename "$extra" .sh)"
  bash "$extra"
done

stage "all tests passed"
