#!/usr/bin/env bash
# Builds the library as WebAssembly with Debian's emscripten, and with it
# the JavaScript module and the page: web/dist (or DIST) then holds
# kelvaro.wasm, kelvaro.mjs, kelvaro.js, the page and its scripts.
#   scripts/build-web.sh [BUILD_DIR [DIST [CMAKE OPTION...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/web}
dist=${2:-$PWD/web/dist}
shift $(($# < 2 ? $# : 2))
# The optimizer of the link step needs acorn, which Debian keeps where this
# node does not look by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_WERROR=ON \
  -DKELVARO_WEB_DIST="$dist" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
