# Cross-compiles for 64-bit Windows with mingw-w64 (the POSIX-threads variant, so std::thread
# and friends work) and links the C and C++ runtimes statically: the programs run under wine
# or on Windows without any DLL beside them. Tests run under wine through CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMETRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMETRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMETRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMETRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMETRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
