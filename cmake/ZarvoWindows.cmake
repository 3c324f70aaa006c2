# ZarvoWindows.cmake - what the Windows (mingw-w64) build adds to the project.
#
# Header-only libraries come from the Linux machine's /usr/include, but never
# through -isystem /usr/include itself (that would put glibc's headers in
# front of mingw's): each is reached through a folder in the build tree that
# holds only a link to it. Tests are listed when CTest runs, under Wine,
# instead of at build time, so building needs no Wine prefix.

# Windows 7 is the oldest target; Asio and the system headers read this.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
# GCC 12's -Wrestrict misfires on std::string appends inlined at -O2/-O3 for
# 32-bit targets (GCC bug 105329); it flags library code, not ours.
add_compile_options(-Wno-restrict)
# Every program and the device library that use Asio need the two socket
# libraries; linking them everywhere keeps each target's list free of it.
link_libraries(ws2_32 mswsock)

set(ZARVO_HEADER_LINKS ${CMAKE_BINARY_DIR}/header-links)
foreach(lib boost rapidjson)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/install-windows-deps installs it)")
  endif()
  file(MAKE_DIRECTORY ${ZARVO_HEADER_LINKS}/${lib})
  file(CREATE_LINK /usr/include/${lib} ${ZARVO_HEADER_LINKS}/${lib}/${lib} SYMBOLIC)
endforeach()
# As system headers, so their own warnings do not fail our -Werror build
# (with -isystem, GCC also ignores a plain -I naming the same folder).
include_directories(SYSTEM ${ZARVO_HEADER_LINKS}/boost ${ZARVO_HEADER_LINKS}/rapidjson)
set(RAPIDJSON_INCLUDE_DIR ${ZARVO_HEADER_LINKS}/rapidjson CACHE PATH "RapidJSON headers" FORCE)
# find_package(Boost) finds the headers through the link too; Debian's
# BoostConfig.cmake describes the Linux libraries, so it is not used.
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${ZARVO_HEADER_LINKS}/boost CACHE PATH "Boost headers" FORCE)

set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
