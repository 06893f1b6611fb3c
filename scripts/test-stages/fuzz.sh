#!/usr/bin/env bash
# Short fuzzing run of every libFuzzer target (about 30 seconds, all at once).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/fuzz.sh "${KELVARO_FUZZ_SECONDS:-30}"
