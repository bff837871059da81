# Registers a GoogleTest binary with CTest.
#
# Each CTest entry is one process running a share of the binary's tests
# (GoogleTest's own sharding), not one process per test: a sanitizer build
# of a large test binary takes most of a second just to start, which for
# thousands of tests dwarfs the tests themselves.  A few shards keep every
# core busy under `ctest -j`.  Run one test alone with the binary's
# --gtest_filter.
#
# Every such binary also precompiles GoogleTest's header and the standard
# headers the tests share: GoogleTest alone is some 90,000 preprocessed lines
# in each of the several hundred test sources.  The header of the test
# folders (ZT_TEST_DATA_DIR, ZT_TEST_TMP_DIR) comes with them, by name and
# not by path, so that the precompiled header's own compile command, like
# every other, is the same in any clone and the compiler cache serves it.
function(zt_add_gtest target)
  cmake_parse_arguments(G "" "SHARDS" "" ${ARGN})
  target_link_libraries(${target} PRIVATE zt_test_paths)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <vector> <string> <algorithm> <memory> <cmath> <cstring>
    [["zt_test_paths.h"]])
  if(NOT G_SHARDS)
    set(G_SHARDS 1)
  endif()
  math(EXPR last "${G_SHARDS} - 1")
  foreach(i RANGE ${last})
    if(G_SHARDS EQUAL 1)
      set(name ${target})
    else()
      set(name ${target}.${i})
    endif()
    add_test(NAME ${name} COMMAND ${target}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${G_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
