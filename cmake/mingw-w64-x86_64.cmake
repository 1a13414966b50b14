# Cross build for 64-bit Windows with Debian's mingw-w64, POSIX threads
# variant (std::thread and std::mutex need it). Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(XKT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${XKT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XKT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${XKT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${XKT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs need no libstdc++, libgcc or winpthread DLL
# beside them, so Wine runs them from the build folder as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test discovery and CTest run the programs under Wine, in a prefix inside
# the build folder so that the user's ~/.wine is never touched.
if(NOT DEFINED XKT_WINEPREFIX)
  set(XKT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
find_program(XKT_WINE wine)
if(XKT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${XKT_WINEPREFIX} WINEDEBUG=-all ${XKT_WINE})
endif()
