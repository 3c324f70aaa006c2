# toolchain-mingw.cmake - cross build for Windows with mingw-w64; included by
# toolchain-mingw-i686.cmake (32-bit, the deliverable) and
# toolchain-mingw-x86_64.cmake (64-bit, for test runs on machines whose kernel
# runs no 32-bit program), each naming its ZARVO_MINGW_TRIPLET first.
#
# Uses the posix-thread compilers (the win32 thread model has no std::thread
# or std::mutex) and links everything static, so the programs and the device
# library import system DLLs only. Programs built here run on Linux under
# Wine, which is the emulator CTest uses. ZARVO_WIN32_DEPS names the prefix
# holding the cross-built GoogleTest and PCRE2 (scripts/build-windows-deps);
# pkg-config looks there and nowhere else, so no Linux library can slip in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZARVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVO_MINGW_TRIPLET}-windres)

set(ZARVO_WIN32_DEPS "" CACHE PATH "Prefix of the cross-built third-party libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZARVO_WIN32_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${ZARVO_MINGW_TRIPLET})
if(ZARVO_WIN32_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZARVO_WIN32_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_PATH} "")
if(ZARVO_WIN32_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${ZARVO_WIN32_DEPS}/lib/pkgconfig)
else()
  set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_CURRENT_LIST_DIR}/no-pkgconfig)
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# The 64-bit loader is not on Debian's PATH; plain `wine` picks the 32-bit
# one whenever that is installed.
find_program(ZARVO_WINE NAMES ${ZARVO_WINE_NAMES} PATHS /usr/lib/wine NO_CACHE)
if(ZARVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARVO_WINE})
endif()
