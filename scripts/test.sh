#!/usr/bin/env bash
# Builds the agent with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole
# test suite. Extra arguments go to ctest (for example -R tst_box).
# With LUMETRA_FAIL_ON_SKIP=1 (CI) a skipped test fails the run: a test that skips because the
# test session is broken must never turn CI green.
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${LUMETRA_TEST_PRESET:-asan}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
# The "wine" tests run the Windows build, which scripts/test-windows.sh makes first.
scripts/with-test-session.sh ctest --preset "$preset" -LE wine "$@" 2>&1 | tee "$log" || status=$?
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if [ "${LUMETRA_FAIL_ON_SKIP:-0}" = 1 ] && grep -q '(Skipped)' "$log"; then
  echo "test.sh: some tests were skipped, which CI counts as a failure:" >&2
  grep '(Skipped)' "$log" >&2
  exit 1
fi
