#!/usr/bin/env bash
# Builds the Windows agent from Linux: the libraries (scripts/win64-deps.sh, cached after the
# first run), then a windows preset, then stages the program with its DLLs in
# build/<preset>/stage. The windows preset (the release) is also packed into its installer,
# build/windows/LumetraSetup-<version>.exe; windows-test is the build the wine tests run.
# Usage: build-windows.sh [windows | windows-test]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-windows}"

scripts/install-deps.sh
LUMETRA_WIN64_DEPS="$(scripts/win64-deps.sh | tail -n1)"
export LUMETRA_WIN64_DEPS
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
scripts/stage-windows.sh "build/$preset" "$LUMETRA_WIN64_DEPS/qt" "build/$preset/stage"
if [ "$preset" = windows ]; then
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")"
  scripts/build-installer.sh "build/$preset/stage" "$version" "build/$preset"
fi
