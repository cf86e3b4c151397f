#!/usr/bin/env bash
# Builds the Windows agent with test hooks (the windows-test preset) and tests it under wine in
# the private test session: its GoogleTest programs and the installer's tests, then the working
# day under wine that the Linux suite drives (its "wine" label). Extra arguments go to both
# ctest runs (for example -R installer).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  shift
  # The day and the installer tests make prefixes of their own.
  # shellcheck source=scripts/wine-prefix.sh
  . scripts/wine-prefix.sh
  status=0
  ctest --preset windows-test "$@" || status=$?
  "$WINESERVER" --kill >/dev/null 2>&1 || true
  ctest --preset asan -L wine "$@" || status=$?
  exit "$status"
fi

scripts/build-windows.sh windows-test
cmake --preset asan >/dev/null
cmake --build --preset asan --target tst_wine_day
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
scripts/with-test-session.sh "$PWD/scripts/test-windows.sh" --in-session "$@" 2>&1 | tee "$log" ||
  status=$?
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if [ "${LUMETRA_FAIL_ON_SKIP:-0}" = 1 ] && grep -q '(Skipped)\|Not Run' "$log"; then
  echo "test-windows: some tests were skipped, which CI counts as a failure" >&2
  exit 1
fi
