# The project include of the windows presets: the libraries scripts/win64-deps.sh built (its
# prefix in LUMETRA_WIN64_DEPS), then Debian's own mingw-w64 packages (libgcrypt).
if(NOT LUMETRA_WIN64_DEPS OR NOT EXISTS "${LUMETRA_WIN64_DEPS}/win64-deps.cmake")
  message(FATAL_ERROR "LUMETRA_WIN64_DEPS must name the prefix scripts/win64-deps.sh printed "
    "(scripts/build-windows.sh sets it)")
endif()
include("${LUMETRA_WIN64_DEPS}/win64-deps.cmake")
set(ENV{PKG_CONFIG_LIBDIR}
  "$ENV{PKG_CONFIG_LIBDIR}:/usr/x86_64-w64-mingw32/lib/pkgconfig")
