#!/usr/bin/env bash
# The window on a real raylib 5.5: builds the app against the raylib in
# ../shared/raylib-5.5 beside the project (or in $KELVARO_RAYLIB_PREFIX) and
# runs the editor's frame tests and the real-window test on that build.
# Without either the stage says so and passes; it never downloads anything.
# The build goes to build/raylib here; the raylib directory is only read.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/raylib

if [ -n "${KELVARO_RAYLIB_PREFIX:-}" ]; then
  prefix=$KELVARO_RAYLIB_PREFIX
  if [ ! -d "$prefix" ]; then
    echo "raylib: KELVARO_RAYLIB_PREFIX=$prefix is not a directory" >&2
    exit 1
  fi
elif [ -d ../shared/raylib-5.5 ]; then
  prefix=$(cd ../shared/raylib-5.5 && pwd)
else
  echo "raylib: skipped (no ../shared/raylib-5.5 beside the project and KELVARO_RAYLIB_PREFIX not set)"
  exit 0
fi
echo "raylib: testing the window on the raylib in $prefix"

# Line tables only (-g1) and -Og for the test programs' own code, as in
# ./test.sh's first build.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKELVARO_TEST_COMPILE_OPTIONS=-Og \
  -DKELVARO_WINDOW=raylib -DCMAKE_PREFIX_PATH="$prefix" -DKELVARO_BUILD_BENCH=OFF |
  grep 'Window library' || true
# CMake stops above if it finds no raylib 5.5 there (KELVARO_WINDOW=raylib).
test_targets=()
for source in tests/app/*_test.cpp; do
  test_targets+=("kelvaro_$(basename "$source" .cpp)")
done
cmake --build "$dir" -j "$(nproc)" --target kelvaro kelvaro_e2e_close_window \
  kelvaro_e2e_draw_texts "${test_targets[@]}"
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 600 -L '^(app|e2e)$'
