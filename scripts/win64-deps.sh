#!/usr/bin/env bash
# Builds the libraries the Windows agent links against, from Debian's source packages, with the
# mingw-w64 POSIX-threads toolchain: Qt base, QCoro, zlib, libpng, libdeflate and libzip, each
# in its own folder under one prefix (a library installed beside Qt would hide Qt's own copy of
# its headers). The prefix sits in the user's cache folder, named by a hash of this script, its
# patches, the source versions and the compiler, so a second run only prints its path.
#
# Prints the prefix as its last line; `<prefix>/win64-deps.cmake` puts every folder on a CMake
# cross build's search paths. Nothing prebuilt is used but Debian's own toolchain packages.
#
# `--print-prefix` prints where the prefix is for this script and builds nothing.
# Environment: JOBS (default 2), LUMETRA_WIN64_SOURCES (the shared folder of sources that the
# package mirror may not serve; default ../shared/win64-sources beside the checkout).
set -euo pipefail
umask 022

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
patches="$here/win64-deps"
jobs="${JOBS:-2}"

# Debian bookworm's source packages; the version is part of the cache key.
QT_SRC=qt6-base QT_VER=6.4.2+dfsg-10
QCORO_SRC=qcoro QCORO_VER=0.8.0-1
ZLIB_SRC=zlib ZLIB_VER=1:1.2.13.dfsg-1
PNG_SRC=libpng1.6 PNG_VER=1.6.39-2+deb12u5
DEFLATE_SRC=libdeflate DEFLATE_VER=1.14-1
ZIP_SRC=libzip ZIP_VER=1.7.3-1
# Upstream tarballs for a source package whose tarball the mirror does not serve.
declare -A FALLBACK=([qcoro]=qcoro-0.8.0.tar.gz)
declare -A FALLBACK_SHA256=(
  [qcoro]=f41576e6ea34a1bf65168ace1a59aa16c3dbbc49bdb32f1f3e6bf34a6beb385d
)

TRIPLE=x86_64-w64-mingw32
CC_W=$TRIPLE-gcc-posix
CXX_W=$TRIPLE-g++-posix

log() { echo "win64-deps: $*" >&2; }
die() {
  log "$*"
  exit 1
}

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/lumetra/win64-deps"

key_inputs() {
  cat "$0"
  find "$patches" -type f 2>/dev/null | LC_ALL=C sort | while read -r f; do
    echo "== ${f#"$patches"/}"
    cat "$f"
  done
  echo "$QT_VER $QCORO_VER $ZLIB_VER $PNG_VER $DEFLATE_VER $ZIP_VER"
  # A different compiler or Windows headers make a different prefix; the host Qt's tools are
  # used by the build.
  "$CXX_W" --version 2>/dev/null | head -n1 || echo "no $CXX_W"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    qt6-base-dev-tools 2>/dev/null || true
}

key="$(key_inputs | sha256sum | cut -c1-16)"
prefix="$cache_root/$key"

# Where the prefix is (built or not), for scripts that only need to know.
if [ "${1:-}" = "--print-prefix" ]; then
  echo "$prefix"
  exit 0
fi

# The cached run: nothing but the hash.
if [ -f "$prefix/.complete" ]; then
  log "cached"
  echo "$prefix"
  exit 0
fi

# --- what the build needs from Debian ---------------------------------------------------------

need_packages=(dpkg-dev cmake ninja-build make g++-mingw-w64-x86-64-posix qt6-base-dev
  qt6-base-dev-tools)
missing=()
for p in "${need_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# apt-get source needs a deb-src entry for each Debian suite the machine installs from. Ours
# mirrors the enabled deb entries, so it follows whatever mirror the machine is set up with.
debsrc_entries() {
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$codename" ] || die "cannot tell this system's release"
  local sources=()
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$(basename "$f")" != lumetra-deb-src.sources ] && sources+=("$f")
  done
  if [ ${#sources[@]} -gt 0 ]; then
    awk -v codename="$codename" -f "$patches/deb-src.awk" "${sources[@]}"
  fi
  local lists=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$(basename "$f")" != lumetra-deb-src.list ] && lists+=("$f")
  done
  if [ ${#lists[@]} -gt 0 ]; then
    # One-line entries, written to a file of their own below.
    sed -nE "s/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+$codename(-updates|-security|-backports)?[[:space:]].*)$/deb-src \1/p" \
      "${lists[@]}" | sed 's/^/#list /'
  fi
}

ensure_deb_src() {
  local all deb822 oneline changed=0
  all="$(debsrc_entries)"
  deb822="$(grep -v '^#list ' <<<"$all" || true)"
  oneline="$(grep '^#list ' <<<"$all" | sed 's/^#list //' || true)"
  [ -n "$deb822$oneline" ] || die "no deb entry for this release to derive a deb-src entry from"
  write_if_changed() {
    local file="$1" text="$2"
    if [ -z "$text" ]; then
      if [ -f "$file" ]; then
        $SUDO rm -f "$file"
        changed=1
      fi
      return
    fi
    if [ ! -f "$file" ] || [ "$(cat "$file")" != "$text" ]; then
      printf '%s\n' "$text" | $SUDO tee "$file" >/dev/null
      changed=1
    fi
  }
  write_if_changed /etc/apt/sources.list.d/lumetra-deb-src.sources "$deb822"
  write_if_changed /etc/apt/sources.list.d/lumetra-deb-src.list "$oneline"
  local have_index=1
  while read -r f; do
    [ -z "$f" ] || [ -f "/var/lib/apt/lists/$f" ] || [ -n "$(compgen -G "/var/lib/apt/lists/$f.*")" ] ||
      have_index=0
  done < <(apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources' 2>/dev/null |
    xargs -rn1 basename)
  [ -n "$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Sources' 2>/dev/null)" ] ||
    have_index=0
  if [ "$changed" = 1 ] || [ "$have_index" = 0 ]; then
    log "apt-get update (source indexes)"
    $SUDO apt-get update -qq
  fi
}

# --- sources ----------------------------------------------------------------------------------

work="$cache_root/build-$key"
mkdir -p "$work" "$prefix"
# One build per prefix at a time; a run that waited finds the prefix made.
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
stamps="$prefix/.stamps"
mkdir -p "$stamps"

# Unpacks a source package into $work/src/<name> (apt-get source, else the checked fall-back)
# and applies our patches for it.
fetch() {
  local name="$1" src="$2" ver="$3" dest="$work/src/$1"
  if [ -f "$dest/.fetched" ]; then
    return
  fi
  rm -rf "$dest" "$work/dl-$name"
  mkdir -p "$work/src"
  mkdir -p "$work/dl-$name"
  if (cd "$work/dl-$name" && apt-get source -qq --only-source "$src=$ver" >apt-source.log 2>&1); then
    local dir
    dir="$(find "$work/dl-$name" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    [ -n "$dir" ] || die "apt-get source $src=$ver unpacked nothing"
    mv "$dir" "$dest"
    log "$name: Debian source $src $ver"
  else
    local tarball="${FALLBACK[$name]:-}"
    local shared="${LUMETRA_WIN64_SOURCES:-$repo/../shared/win64-sources}"
    if [ -z "$tarball" ] || [ ! -f "$shared/$tarball" ]; then
      cat "$work/dl-$name/apt-source.log" >&2
      die "$name: apt-get source $src=$ver failed and there is no fall-back for it"
    fi
    log "$name: apt-get source failed ($(tail -n1 "$work/dl-$name/apt-source.log")); using $tarball"
    echo "${FALLBACK_SHA256[$name]}  $shared/$tarball" | sha256sum -c --quiet - ||
      die "$name: $tarball does not match its checksum"
    mkdir -p "$dest"
    tar -xzf "$shared/$tarball" -C "$dest" --strip-components=1
  fi
  rm -rf "$work/dl-$name"
  local p
  for p in "$patches/$name"-*.patch; do
    [ -f "$p" ] || continue
    log "$name: applying $(basename "$p")"
    patch -d "$dest" -p1 --forward --quiet <"$p"
  done
  touch "$dest/.fetched"
}

# --- the builds -------------------------------------------------------------------------------

# Source file names compiled into the libraries (assertions, warnings) name no folder of this
# machine.
prefix_map="-ffile-prefix-map=$work/="

# Cross settings shared by every CMake build; each library finds only the folders it is given.
# cmake_configure SRC BUILD INSTALL [FOLDER | -DOPTION]...
cmake_configure() {
  local src="$1" build="$2" inst="$3"
  shift 3
  local roots="/usr/$TRIPLE" defs=() d
  for d in "$@"; do
    case "$d" in -D*) defs+=("$d") ;; *) roots="$roots;$d" ;; esac
  done
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER="$CC_W" -DCMAKE_CXX_COMPILER="$CXX_W" -DCMAKE_RC_COMPILER="$TRIPLE-windres" \
    -DCMAKE_FIND_ROOT_PATH="$roots" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$inst" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
    "${defs[@]}" >"$build.configure.log" 2>&1 || {
    tail -n 40 "$build.configure.log" >&2
    die "configure failed in $src (log: $build.configure.log)"
  }
}

# cmake_build BUILD [TARGET]...
cmake_build() {
  local build="$1"
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  nice -n 19 cmake --build "$build" -j "$jobs" "${targets[@]}" >"$build.build.log" 2>&1 || {
    tail -n 40 "$build.build.log" >&2
    die "build failed in $build (log: $build.build.log)"
  }
}

cmake_install() {
  cmake --install "$1" >"$1.install.log" 2>&1 || {
    tail -n 20 "$1.install.log" >&2
    die "install failed in $1"
  }
}

cmake_cross() {
  cmake_configure "$@"
  cmake_build "$2"
  cmake_install "$2"
}

step() {
  local name="$1"
  shift
  if [ -f "$stamps/$name" ]; then
    return
  fi
  local started
  started=$(date +%s)
  log "$name: building"
  "$@"
  touch "$stamps/$name"
  log "$name: done in $(($(date +%s) - started)) s"
}

# Static C libraries: the agent's executable carries them, nothing to ship beside it.
build_zlib() {
  fetch zlib "$ZLIB_SRC" "$ZLIB_VER"
  rm -rf "$prefix/zlib" "$work/zlib"
  cmake_configure "$work/src/zlib" "$work/zlib" "$prefix/zlib"
  # Only the static library: Debian's tarball leaves out the DLL's resource script, and
  # nothing is to be shipped beside the agent for it anyway.
  cmake_build "$work/zlib" zlibstatic
  install -Dm644 -t "$prefix/zlib/include" "$work/src/zlib/zlib.h" "$work/zlib/zconf.h"
  install -Dm644 "$work/zlib/libzlibstatic.a" "$prefix/zlib/lib/libz.a"
  install -Dm644 -t "$prefix/zlib/lib/pkgconfig" "$work/zlib/zlib.pc"
}

build_libpng() {
  fetch libpng "$PNG_SRC" "$PNG_VER"
  rm -rf "$prefix/libpng" "$work/libpng"
  cmake_cross "$work/src/libpng" "$work/libpng" "$prefix/libpng" "$prefix/zlib" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
}

build_libdeflate() {
  fetch libdeflate "$DEFLATE_SRC" "$DEFLATE_VER"
  rm -rf "$prefix/libdeflate"
  local src="$work/src/libdeflate"
  nice -n 19 make -C "$src" -j "$jobs" CC="$CC_W" AR="$TRIPLE-ar" PREFIX="$prefix/libdeflate" \
    libdeflatestatic.lib >"$work/libdeflate.build.log" 2>&1 || {
    tail -n 40 "$work/libdeflate.build.log" >&2
    die "libdeflate build failed"
  }
  install -Dm644 "$src/libdeflate.h" "$prefix/libdeflate/include/libdeflate.h"
  install -Dm644 "$src/libdeflatestatic.lib" "$prefix/libdeflate/lib/libdeflate.a"
  mkdir -p "$prefix/libdeflate/lib/pkgconfig"
  cat >"$prefix/libdeflate/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix/libdeflate
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: ${DEFLATE_VER%-*}
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
EOF
}

build_libzip() {
  fetch libzip "$ZIP_SRC" "$ZIP_VER"
  rm -rf "$prefix/libzip" "$work/libzip"
  cmake_cross "$work/src/libzip" "$work/libzip" "$prefix/libzip" "$prefix/zlib" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON
}

build_qt() {
  fetch qtbase "$QT_SRC" "$QT_VER"
  rm -rf "$prefix/qt"
  # Shared Qt, each DLL and plugin carrying its own C++ runtime like the agent's executable does
  # (Qt's static_runtime feature is for static Qt only): no runtime DLLs to ship beside them.
  # Left out: what the agent does not use on Windows (SQL, printing, D-Bus, XML, OpenGL, Vulkan,
  # FreeType: GDI and DirectWrite draw the text; the Direct2D platform plugin, a second build of
  # the Windows one, dropped through direct2d1_1 because QtGui's DirectWrite code hangs on
  # direct2d; JPEG: every picture the agent reads is its own PNG), OpenSSL (Schannel
  # instead), tablets (Debian's tarball lacks the Wintab header), QtTest (the Windows tests are
  # GoogleTest ones).
  # Kept between runs of the same key: a build stopped half-way goes on where it stopped.
  cmake_cross "$work/src/qtbase" "$work/qtbase" "$prefix/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS=-static -DCMAKE_MODULE_LINKER_FLAGS=-static \
    -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_xml=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_freetype=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d1_1=OFF -DFEATURE_jpeg=OFF \
    -DINPUT_openssl=no -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF
}

build_qcoro() {
  fetch qcoro "$QCORO_SRC" "$QCORO_VER"
  rm -rf "$prefix/qcoro" "$work/qcoro"
  cmake_cross "$work/src/qcoro" "$work/qcoro" "$prefix/qcoro" "$prefix/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF \
    -DQCORO_WITH_QTWEBSOCKETS=OFF
}

write_cmake_helper() {
  cat >"$prefix/win64-deps.cmake" <<EOF
# Written by scripts/win64-deps.sh. Pass it as CMAKE_PROJECT_INCLUDE beside the mingw-w64
# toolchain file: it runs after the toolchain set its search roots and adds this prefix's.
set(LUMETRA_WIN64_DEPS "\${CMAKE_CURRENT_LIST_DIR}")
foreach(_dep qt qcoro zlib libpng libdeflate libzip)
  list(APPEND CMAKE_FIND_ROOT_PATH "\${LUMETRA_WIN64_DEPS}/\${_dep}")
  list(APPEND _lumetra_pc "\${LUMETRA_WIN64_DEPS}/\${_dep}/lib/pkgconfig")
  list(APPEND _lumetra_pc "\${LUMETRA_WIN64_DEPS}/\${_dep}/share/pkgconfig")
endforeach()
list(JOIN _lumetra_pc ":" _lumetra_pc)
set(ENV{PKG_CONFIG_LIBDIR} "\${_lumetra_pc}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
unset(_lumetra_pc)
set(QT_HOST_PATH /usr CACHE PATH "Linux Qt whose tools the cross build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
EOF
}

started_all=$(date +%s)
ensure_deb_src
step zlib build_zlib
step libpng build_libpng
step libdeflate build_libdeflate
step libzip build_libzip
step qt build_qt
step qcoro build_qcoro
write_cmake_helper
rm -rf "$work"
touch "$prefix/.complete"
rm -f "$cache_root/$key.lock"
log "built in $(($(date +%s) - started_all)) s; $(du -sh "$prefix" | cut -f1)"
echo "$prefix"
