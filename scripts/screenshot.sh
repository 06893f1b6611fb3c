#!/usr/bin/env bash
# Takes docs/screenshot.png, the window with a painted cube and its solution,
# from a run of the real-window test in a private virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/screenshot -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVARO_BUILD_BENCH=OFF >/dev/null
cmake --build build/screenshot --target kelvaro kelvaro_e2e_close_window kelvaro_e2e_draw_texts
mkdir -p docs
python3 tests/e2e/window_e2e.py --app build/screenshot/app/kelvaro \
  --close-helper build/screenshot/tests/kelvaro_e2e_close_window \
  --text-helper build/screenshot/tests/kelvaro_e2e_draw_texts --screenshot docs/screenshot.png
