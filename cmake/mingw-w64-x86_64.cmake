# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which the
# C++ standard library's threads and mutexes need). The program is linked statically, so
# dravelkorn.exe runs with the system DLLs alone. Programs built here (the tests) run under
# wine through cmake/wine-run.sh, with a wine prefix of its own inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries and headers from the MinGW tree only; build tools (wine, groff) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 puts its loader in wine's library folder, not on PATH.
find_program(DRAVELKORN_WINE64 wine64 PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine
  NO_DEFAULT_PATH)
find_program(DRAVELKORN_WINE64 wine64)
if(DRAVELKORN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${DRAVELKORN_WINE64} ${CMAKE_BINARY_DIR}/wineprefix)
endif()
