#!/usr/bin/env bash
# Cross-compiles the Windows backends and their tests with mingw-w64 (the win64 preset) and
# runs them under wine, inside the private X session the Linux tests use, with a wine prefix
# that lives and dies with that session. Extra arguments go to ctest (for example -R Idle).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  shift
  # The session's home is a throwaway folder, so is the prefix in it.
  export WINEPREFIX="$HOME/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"
  server="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
  export WINELOADER="$loader"
  # Made once before the tests, which would otherwise race to make it; no Mono, no Gecko.
  started=$(date +%s%N)
  # Its complaints about the missing 32-bit half are expected: the tests are 64-bit only.
  if ! timeout 600 "$loader" wineboot --init >"$HOME/wineboot.log" 2>&1; then
    echo "test-win64: wine could not make its prefix" >&2
    cat "$HOME/wineboot.log" >&2
    exit 1
  fi
  timeout 120 "$server" --wait || true
  echo "test-win64: wine prefix ready in $((($(date +%s%N) - started) / 1000000)) ms"
  status=0
  ctest --preset win64 "$@" || status=$?
  # End this prefix's wine server and whatever the tests left in it.
  "$server" --kill >/dev/null 2>&1 || true
  exit "$status"
fi

scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64
scripts/with-test-session.sh "$PWD/scripts/test-win64.sh" --in-session "$@"
