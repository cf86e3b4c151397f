#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages.
# Idempotent: when everything is present it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git ccache
  clang clang-format libclang-rt-14-dev
  # Qt 6 and friends
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev qt6-svg-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0
  # codecs and archives (libzip's CMake config wants its tools installed; libdeflate and ISA-L
  # for the store's per-frame CRC-32, short frames and long ones)
  zlib1g-dev libdeflate-dev libisal-dev libpng-dev libzip-dev zipcmp zipmerge ziptool
  # update signatures (Ed25519) are checked with OpenSSL
  libssl-dev
  # X11 platform code
  libxcb1-dev libxcb-screensaver0-dev libxcb-ewmh-dev libxcb-shm0-dev
  libxcb-res0-dev libxcb-xfixes0-dev
  # Wayland platform code: the client library, wayland-scanner and the protocol descriptions
  # (the wlroots ones come from wlroots' source package: scripts/wlr-protocols.sh), and Qt's
  # Wayland platform
  libwayland-dev wayland-protocols qt6-wayland
  # Qt's platform native interface, through which Qt 6.4 hands out its Wayland surface
  qt6-base-private-dev
  # the Wayland tests: a headless compositor and a client to put in front of the agent; the
  # fake KWin runs the agent's window script in Qt's JavaScript engine
  sway foot qt6-declarative-dev
  # GUI and credential tests (never dbus-x11: it leaks bus daemons)
  xvfb xauth xdotool openbox dbus gnome-keyring
  # an XEmbed notification area for the tray test
  trayer
  # the accessibility bus the end-to-end tests work the agent's screens through
  at-spi2-core
  fonts-dejavu-core tzdata
  # the TLS tests make their certificates with it
  openssl
  # the Windows backends: cross compiler (POSIX threads), wine to run their tests, and
  # GoogleTest's sources to build for Windows
  g++-mingw-w64-x86-64-posix wine wine64 googletest
  # the Windows agent: its libraries are built from Debian's source packages
  # (scripts/win64-deps.sh), its Ed25519 check links Debian's libgcrypt for mingw-w64
  dpkg-dev libgcrypt-mingw-w64-dev
  # the Windows installer (NSIS) and its Authenticode signature
  nsis osslsigncode
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
