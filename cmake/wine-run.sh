#!/usr/bin/env bash
# Runs one Windows program under the 64-bit wine loader; CTest's emulator for the win64 build.
# The caller chooses the prefix: scripts/test-win64.sh makes a throwaway one. Without one this
# refuses rather than filling the user's ~/.wine.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: WINEPREFIX is not set (run the tests through scripts/test-win64.sh)" >&2
  exit 2
fi
loader="$(command -v wine64 || true)"
if [ -z "$loader" ] && [ -x /usr/lib/wine/wine64 ]; then
  loader=/usr/lib/wine/wine64
fi
if [ -z "$loader" ]; then
  echo "wine-run: no 64-bit wine loader found" >&2
  exit 2
fi
export WINELOADER="$loader"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompts, no desktop menu entries.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
exec "$loader" "$@"
