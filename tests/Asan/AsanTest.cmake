# Registers one suite of tests/Asan (address, leak and undefined-behaviour sanitizers) as a
# test. The project is built once with clang, as a project of its own, when clang is installed;
# without clang nothing is added.
include("${CMAKE_SOURCE_DIR}/tests/ClangProject.cmake")

function(quilm_add_asan_test suite)
  if(NOT QUILM_HAVE_CLANG)
    return()
  endif()
  quilm_add_clang_project(quilm_asan Asan asan)
  add_test(NAME asan_${suite} COMMAND "${CMAKE_BINARY_DIR}/asan/asan_${suite}" --gtest_brief=1
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/asan")
  set_tests_properties(asan_${suite} PROPERTIES
                       ENVIRONMENT "QUILM_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"
                       TIMEOUT 600 LABELS asan)
endfunction()
