# toolchain-mingw-i686.cmake - cross build for 32-bit Windows (the deliverable).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZARVO_MINGW_TRIPLET i686-w64-mingw32)
set(ZARVO_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
