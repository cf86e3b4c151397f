#!/usr/bin/env bash
# Builds the Windows libraries (scripts/win64-deps.sh, a no-op once cached), then builds
# tests/win64-deps against them with the mingw-w64 toolchain and runs it under wine in a
# private X session with a throwaway wine prefix. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--in-session" ]; then
  shift
  build="$1"
  shift
  export WINEPREFIX="$HOME/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"
  server="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
  export WINELOADER="$loader"
  if ! timeout 600 "$loader" wineboot --init >"$HOME/wineboot.log" 2>&1; then
    echo "win64-deps-smoke: wine could not make its prefix" >&2
    cat "$HOME/wineboot.log" >&2
    exit 1
  fi
  timeout 120 "$server" --wait || true
  status=0
  ctest --test-dir "$build" --output-on-failure "$@" || status=$?
  "$server" --kill >/dev/null 2>&1 || true
  exit "$status"
fi

scripts/install-deps.sh
prefix="$(scripts/win64-deps.sh | tail -n1)"
build="$PWD/build/win64-deps-smoke"
cmake -S tests/win64-deps -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PROJECT_INCLUDE="$prefix/win64-deps.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
nice -n 19 cmake --build "$build" -j2
scripts/with-test-session.sh "$PWD/scripts/win64-deps-smoke.sh" --in-session "$build" "$@"
