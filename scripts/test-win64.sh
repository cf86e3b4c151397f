#!/usr/bin/env bash
# Cross-compiles the Windows backends and their tests with mingw-w64 (the win64 preset) and
# runs them under wine, inside the private X session the Linux tests use, with a wine prefix
# that lives and dies with that session. Extra arguments go to ctest (for example -R Idle).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  shift
  # shellcheck source=scripts/wine-prefix.sh
  . scripts/wine-prefix.sh
  status=0
  ctest --preset win64 "$@" || status=$?
  # End this prefix's wine server and whatever the tests left in it.
  "$WINESERVER" --kill >/dev/null 2>&1 || true
  exit "$status"
fi

scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64
scripts/with-test-session.sh "$PWD/scripts/test-win64.sh" --in-session "$@"
