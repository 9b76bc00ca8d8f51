set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows test executables run under Wine through this wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")

# Release builds are built for size. The program spends its life waiting on
# timers, the network and the user, and its file is mostly static libstdc++.
# Each function and data object gets its own section so that the linker can
# drop the unreferenced ones. These are cache entries rather than *_INIT values
# because Compiler/GNU.cmake appends -O3 to CMAKE_<LANG>_FLAGS_RELEASE_INIT,
# which would override -Os; a -D on the first configure still wins.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG -ffunction-sections -fdata-sections"
    CACHE STRING "Flags used by the C compiler during Release builds.")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG -ffunction-sections -fdata-sections"
    CACHE STRING "Flags used by the CXX compiler during Release builds.")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--gc-sections")
# With -Os, GCC 12 emits its inline C++23 std::type_info::operator== out of
# line, and static libstdc++ defines it once more (a known MinGW issue), so any
# program that compares type_info (std::function does) fails to link. The two
# copies are the same function.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--allow-multiple-definition")
