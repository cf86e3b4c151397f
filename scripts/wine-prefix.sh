# Sourced by the scripts that run Windows programs in the private test session: a wine prefix
# in the session's throwaway home, made once before the tests, which would otherwise race to
# make it (no Mono, no Gecko, no menu entries); WINESERVER names its server.
export WINEPREFIX="$HOME/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINELOADER="$(command -v wine64 || echo /usr/lib/wine/wine64)"
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
export WINELOADER WINESERVER
wine_started=$(date +%s%N)
# Its complaints about the missing 32-bit half are expected: everything here is 64-bit.
if ! timeout 600 "$WINELOADER" wineboot --init >"$HOME/wineboot.log" 2>&1; then
  echo "wine could not make its prefix" >&2
  cat "$HOME/wineboot.log" >&2
  exit 1
fi
timeout 120 "$WINESERVER" --wait || true
echo "wine prefix ready in $((($(date +%s%N) - wine_started) / 1000000)) ms"
