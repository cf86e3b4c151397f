#!/usr/bin/env bash
# Lays out the Windows agent as it is installed: the programs of a windows build, the Qt DLLs
# and plugins they load, and any mingw-w64 runtime DLL one of them imports; nothing more.
# Usage: stage-windows.sh BUILD_DIR QT_PREFIX OUT_DIR
# Prints the staged DLLs and the folder's size.
set -euo pipefail

build="$1" qt="$2" out="$3"
triple=x86_64-w64-mingw32
objdump="$triple-objdump"

[ -f "$build/src/app/lumetra-agent.exe" ] || {
  echo "stage-windows: no lumetra-agent.exe in $build" >&2
  exit 1
}
rm -rf "$out"
mkdir -p "$out"
install -m755 "$build/src/app/lumetra-agent.exe" "$out/"
install -m755 "$build/tools/lumetra-store/lumetra-store.exe" "$out/"
# The window system and Schannel's TLS: the only plugins the agent loads (PNG is built into Qt).
install -Dm755 "$qt/plugins/platforms/qwindows.dll" "$out/platforms/qwindows.dll"
install -Dm755 "$qt/plugins/tls/qschannelbackend.dll" "$out/tls/qschannelbackend.dll"

# Where a DLL the programs import may come from; one found nowhere here belongs to Windows.
search=("$qt/bin" "/usr/$triple/bin" "/usr/$triple/lib" "$(dirname "$("$triple-g++-posix" \
  -print-libgcc-file-name)")")

imports() { "$objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'; }

find_dll() {
  local name="$1" dir f
  for dir in "${search[@]}"; do
    f="$(find "$dir" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)"
    if [ -n "$f" ]; then
      echo "$f"
      return
    fi
  done
}

queue=("$out"/*.exe "$out"/platforms/*.dll "$out"/tls/*.dll)
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    found="$(find_dll "$dll")"
    [ -n "$found" ] || continue
    install -m755 "$found" "$out/$dll"
    queue+=("$out/$dll")
  done < <(imports "$file")
done

# Debug sections are for the build folder; the shipped files carry none.
for f in "$out"/*.exe; do "$triple-strip" --strip-debug "$f"; done

echo "stage-windows: staged in $out"
(cd "$out" && find . -iname '*.dll' | LC_ALL=C sort | sed 's/^/  /')
echo "stage-windows: $(du -sh "$out" | cut -f1)"
