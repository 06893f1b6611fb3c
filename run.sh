#!/usr/bin/env bash
# Installs what is missing, builds Release and starts the window.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELVARO_BUILD_TESTS=OFF -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build build/release
if [ -x build/release/app/kelvaro ]; then
  exec build/release/app/kelvaro "$@"
fi
echo "The window is not built yet; here is the command-line tool:"
exec build/release/cli/kelvaro-cli --help
