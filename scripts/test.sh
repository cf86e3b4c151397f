#!/usr/bin/env bash
# Builds the agent with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole
# test suite. Extra arguments go to ctest (for example -R tst_box).
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${LUMETRA_TEST_PRESET:-asan}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
scripts/with-test-session.sh ctest --preset "$preset" "$@"
