#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the window.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Only the line that says which window library the build uses is shown.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELVARO_BUILD_TESTS=OFF -DKELVARO_BUILD_BENCH=OFF | { grep -F -- '-- Window library:' || true; }
cmake --build build/release
if [ -x build/release/app/kelvaro ]; then
  exec build/release/app/kelvaro "$@"
fi
echo "The window is not built yet; here is the command-line tool:"
exec build/release/cli/kelvaro-cli --help
