# Cross-compiles Orukan for 64-bit Windows with Debian's MinGW-w64 (posix threads), so the real
# target builds from the same tree on Linux. Everything is linked statically: the bundle and the
# test programs need no MinGW DLLs at run time.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ORUKAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORUKAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORUKAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORUKAN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ORUKAN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORUKAN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The static image libraries built by tools/build-mingw-deps.sh live beside the toolchain's own.
set(ORUKAN_MINGW_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/mingw64" CACHE PATH "Cross-built dependencies")
set(CMAKE_FIND_ROOT_PATH /usr/${ORUKAN_MINGW_TRIPLE} "${ORUKAN_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Win64 only guarantees 16-byte stack alignment, and GCC may spill 32-byte AVX registers with
# aligned moves; the assembler turns every aligned vector move into an unaligned one, which costs
# nothing on current processors and cannot fault.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, through a launcher that retries a start Wine itself failed.
find_program(ORUKAN_WINE NAMES wine wine64)
if(ORUKAN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-test-launcher.sh;${ORUKAN_WINE}")
endif()
