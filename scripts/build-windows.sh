#!/usr/bin/env bash
# Builds the Windows agent from Linux: the libraries (scripts/win64-deps.sh, cached after the
# first run), then a windows preset (default: windows; windows-test for the wine tests), then
# stages it with its DLLs in build/<preset>/stage.
# Usage: build-windows.sh [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-windows}"

LUMETRA_WIN64_DEPS="$(scripts/win64-deps.sh | tail -n1)"
export LUMETRA_WIN64_DEPS
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
scripts/stage-windows.sh "build/$preset" "$LUMETRA_WIN64_DEPS/qt" "build/$preset/stage"
