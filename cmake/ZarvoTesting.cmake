# ZarvoTesting.cmake - how a test program is declared.
include(GoogleTest)

# zarvo_add_test(<name> SOURCES ... [LIBS ...] [OWN_MAIN] [PROPERTIES ...])
# One GoogleTest executable, registered with CTest test by test. OWN_MAIN:
# the sources bring their own main(). PROPERTIES are CTest properties for
# every test of the executable (e.g. RESOURCE_LOCK).
function(zarvo_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zarvo_test_support GTest::gmock zarvo_warnings)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
