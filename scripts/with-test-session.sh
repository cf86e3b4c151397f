#!/usr/bin/env bash
# Runs a command inside its own X server and D-Bus session, with a throwaway home, so GUI,
# X11 and desktop-bus tests never touch the user's session or files.
set -euo pipefail

scratch="$(mktemp -d)"
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# An X11 session of its own: nothing of the caller's desktop (a Wayland one) leaks in. The
# Wayland tests start their own compositor inside it (tests/support/with-headless-sway.sh).
unset WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK XDG_CURRENT_DESKTOP
export XDG_SESSION_TYPE=x11

# Xvfb picks a free display itself and writes its number to the descriptor.
displayfile="$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$displayfile" ] && break
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "with-test-session: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$displayfile")"

# Inside the private bus: an unlocked keyring with a login collection, so credential tests talk
# to a real Secret Service. The password is a throwaway (an empty one creates no collection).
# The daemon leaves with the bus.
dbus-run-session -- bash -c '
  set -euo pipefail
  echo -n "lumetra-test-session" |
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  # Ask for the owner first: a call to an unowned name would start a second, locked daemon.
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q "boolean true" &&
      dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default \
        2>/dev/null | grep -q "/collection/login"; then
      export LUMETRA_SECRET_SERVICE=1
      exec "$@"
    fi
    sleep 0.1
  done
  echo "with-test-session: the keyring did not come up with a login collection" >&2
  exit 1
' with-test-session "$@"
