#!/usr/bin/env bash
# Prints a folder holding the wlroots protocol descriptions the Wayland backends are generated
# from (foreign-toplevel management, screencopy, and the KDE idle protocol as wlroots ships
# it). Debian packages them as XML only inside wlroots' source package, so they come from
# there: `apt-get source` once, the files kept in the user's cache folder under the package
# version, later runs only print the path.
set -euo pipefail
umask 022

here="$(cd "$(dirname "$0")" && pwd)"
WLR_SRC=wlroots WLR_VER=0.15.1-6
FILES=(wlr-foreign-toplevel-management-unstable-v1.xml wlr-screencopy-unstable-v1.xml idle.xml)

log() { echo "wlr-protocols: $*" >&2; }
die() {
  log "$*"
  exit 1
}

cache="${XDG_CACHE_HOME:-$HOME/.cache}/lumetra/wlr-protocols/$WLR_VER"
complete() {
  local f
  for f in "${FILES[@]}"; do
    [ -s "$cache/$f" ] || return 1
  done
}
if complete; then
  echo "$cache"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs a deb-src entry; the same one scripts/win64-deps.sh writes, derived from
# the enabled deb entries, so it follows whatever mirror the machine is set up with.
ensure_deb_src() {
  [ -n "$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources' 2>/dev/null)" ] &&
    return
  local codename sources=() f text
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$codename" ] || die "cannot tell this system's release"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$(basename "$f")" != lumetra-deb-src.sources ] && sources+=("$f")
  done
  [ ${#sources[@]} -gt 0 ] || die "no deb822 entry for this release to derive a deb-src entry from"
  text="$(awk -v codename="$codename" -f "$here/win64-deps/deb-src.awk" "${sources[@]}")"
  [ -n "$text" ] || die "no deb entry for $codename to derive a deb-src entry from"
  printf '%s\n' "$text" | $SUDO tee /etc/apt/sources.list.d/lumetra-deb-src.sources >/dev/null
  log "apt-get update (source indexes)"
  $SUDO apt-get update -qq
}
ensure_deb_src

mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9
if complete; then
  echo "$cache"
  exit 0
fi
work="$(mktemp -d "$(dirname "$cache")/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Only the upstream tarball is wanted: no unpacking tools, no Debian patches to apply.
(cd "$work" && apt-get source -qq --download-only --only-source "$WLR_SRC=$WLR_VER" \
  >apt-source.log 2>&1) || {
  cat "$work/apt-source.log" >&2
  die "apt-get source $WLR_SRC=$WLR_VER failed"
}
tarball="$(find "$work" -maxdepth 1 -name "${WLR_SRC}_*.orig.tar.*" | head -n1)"
[ -n "$tarball" ] || die "apt-get source $WLR_SRC=$WLR_VER fetched no upstream tarball"
mkdir -p "$work/src"
tar -xf "$tarball" -C "$work/src" --strip-components=1 --wildcards '*/protocol/*.xml'
mkdir -p "$work/out"
for f in "${FILES[@]}"; do
  [ -s "$work/src/protocol/$f" ] || die "$WLR_SRC $WLR_VER has no protocol/$f"
  cp "$work/src/protocol/$f" "$work/out/$f"
done
rm -rf "$cache"
mv "$work/out" "$cache"
log "$WLR_SRC $WLR_VER: ${FILES[*]}"
echo "$cache"
