#!/usr/bin/env bash
# Builds the agent's Windows installer, OUT_DIR/LumetraSetup-VERSION.exe, from a staged folder
# (lumetra-agent.exe at its top, with everything it needs beside it) using NSIS.
# When LUMETRA_SIGN_CERT and LUMETRA_SIGN_KEY are set, the agent, the uninstaller and the
# installer are signed (see scripts/sign-windows-file.sh; LUMETRA_INSTALLER_PUBLISHER must then
# be the certificate's name). The staged folder itself is never changed. Without signing, the
# uninstall entry names LUMETRA_INSTALLER_PUBLISHER, or "Lumetra", as the publisher.
# Usage: build-installer.sh STAGE_DIR VERSION OUT_DIR
set -euo pipefail

fail() {
  echo "build-installer: $*" >&2
  exit 1
}

[ "$#" -eq 3 ] || fail "usage: build-installer.sh STAGE_DIR VERSION OUT_DIR"
stage=$1
version=$2
out=$3
root="$(cd "$(dirname "$0")/.." && pwd)"

# It becomes part of a file name and of the registry entry the updater's versions are read
# against.
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}(-[0-9A-Za-z.]+)?$ ]] ||
  fail "\"$version\" is not a version (1.2.3, 1.2.3-beta)"
[ -f "$stage/lumetra-agent.exe" ] || fail "$stage has no lumetra-agent.exe at its top"
# makensis and the manifest run from other folders.
stage="$(cd "$stage" && pwd)"
command -v makensis >/dev/null || fail "makensis is missing (Debian package nsis; scripts/install-deps.sh)"

signing=0
if [ -n "${LUMETRA_SIGN_CERT:-}" ] || [ -n "${LUMETRA_SIGN_KEY:-}" ]; then
  [ -n "${LUMETRA_SIGN_CERT:-}" ] && [ -n "${LUMETRA_SIGN_KEY:-}" ] ||
    fail "signing needs both LUMETRA_SIGN_CERT and LUMETRA_SIGN_KEY"
  signing=1
fi

mkdir -p "$out"
out="$(cd "$out" && pwd)"
setup="$out/LumetraSetup-$version.exe"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -f "$setup"

nsis=(-V2 -DVERSION="$version" -DOUTFILE="$setup"
  -DPUBLISHER="${LUMETRA_INSTALLER_PUBLISHER:-Lumetra}")
packed="$stage"
if [ "$signing" = 1 ]; then
  export LUMETRA_SIGN_CERT LUMETRA_SIGN_KEY LUMETRA_INSTALLER_PUBLISHER
  # The agent is signed in a copy of the stage, before it is packed.
  packed="$work/stage"
  cp -a "$stage/." "$packed/"
  "$root/scripts/sign-windows-file.sh" "$packed/lumetra-agent.exe"
  nsis+=(-DSIGN_SCRIPT="$root/scripts/sign-windows-file.sh")
fi
nsis+=(-DSTAGE="$packed")

makensis "${nsis[@]}" "$root/packaging/windows/installer.nsi" >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  rm -f "$setup"
  fail "makensis failed"
}
if [ "$signing" = 1 ]; then
  "$root/scripts/sign-windows-file.sh" "$setup" || {
    rm -f "$setup"
    fail "the installer could not be signed"
  }
fi
echo "$setup"
