# Cross-compiling for Windows with Debian's MinGW-w64, posix thread model
# (the one the static Qt toolchains were built with). Included by the
# per-architecture toolchain files, which set TAVIO_MINGW_ARCH first.
#
# Qt and QuaZIP are found through CMAKE_PREFIX_PATH (scripts/build-windows
# passes the unpacked toolchains); zlib comes from /usr/<triple>.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TAVIO_MINGW_ARCH})
set(triple ${TAVIO_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Everything static: the installer must run from a bare Windows, and Wine
# finds no libstdc++, libgcc or winpthread DLLs either.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)

# CTest starts the test programs under Wine: TAVIO_WINE names the loader
# (scripts/build-windows passes the lane's, which runs 32-bit programs in a
# 64-bit prefix, as 64-bit Windows does), else wine on PATH. Wine hands no
# QT_* variable to Windows programs, but turns WINEQT_* into QT_*; and Qt
# writes its messages and QtTest's output to the debugger channel unless it is
# told that stderr is the place.
find_program(TAVIO_WINE wine)
if(TAVIO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
        WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1 ${TAVIO_WINE})
endif()
