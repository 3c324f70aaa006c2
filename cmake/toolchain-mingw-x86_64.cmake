# toolchain-mingw-x86_64.cmake - cross build for 64-bit Windows: the same
# programs and tests, for machines whose kernel runs no 32-bit program.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZARVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZARVO_WINE_NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
