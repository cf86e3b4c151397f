#!/usr/bin/env bash
# Runs a test program as a native client of a headless sway of its own (no GPU, no input
# devices, one 640x480 output; every output painted a known colour), inside the private session of
# scripts/with-test-session.sh. Exports WAYLAND_DISPLAY and SWAYSOCK to the program, and
# LUMETRA_TEST_BACKGROUND (the output's colour, #rrggbb). Fails when sway cannot start: a
# test that needs a compositor never passes without one.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: with-headless-sway.sh PROGRAM [ARGS...]" >&2; exit 2; }
[ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] || {
  echo "with-headless-sway: no XDG_RUNTIME_DIR: run inside scripts/with-test-session.sh" >&2
  exit 1
}
command -v sway >/dev/null || { echo "with-headless-sway: sway is not installed" >&2; exit 1; }

background="#336699"
scratch="$(mktemp -d "$XDG_RUNTIME_DIR/sway.XXXXXX")"
cat >"$scratch/config" <<EOF
xwayland disable
default_border none
output * bg $background solid_color
output HEADLESS-1 resolution 640x480 position 0 0
exec sh -c 'printf "%s\n%s\n" "\$WAYLAND_DISPLAY" "\$SWAYSOCK" > "$scratch/env.tmp" && mv "$scratch/env.tmp" "$scratch/env"'
EOF

# sway refuses to run as root (it could not give the rights up); a user namespace of its own
# makes it an ordinary user without changing who owns its sockets.
runner=()
if [ "$(id -u)" -eq 0 ]; then
  runner=(unshare --user)
fi
env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 "${runner[@]}" sway -c "$scratch/config" >"$scratch/sway.log" 2>&1 &
sway_pid=$!
cleanup() {
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$scratch/env" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/env" ]; then
  echo "with-headless-sway: sway did not start" >&2
  cat "$scratch/sway.log" >&2
  exit 1
fi
WAYLAND_DISPLAY="$(sed -n 1p "$scratch/env")"
SWAYSOCK="$(sed -n 2p "$scratch/env")"
export WAYLAND_DISPLAY SWAYSOCK LUMETRA_TEST_BACKGROUND="$background"
# The session is Wayland now, for the program and the clients it starts.
export XDG_SESSION_TYPE=wayland
unset DISPLAY
status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "with-headless-sway: sway's log follows" >&2
  tail -n 40 "$scratch/sway.log" >&2
fi
exit "$status"
