# Registers one thread-sanitizer suite of tests/Tsan as a test, with the arguments given after
# its name. The project is built once with clang, as a project of its own, when clang is
# installed; without clang nothing is added.
include("${CMAKE_SOURCE_DIR}/tests/ClangProject.cmake")

function(quilm_add_tsan_test suite)
  if(NOT QUILM_HAVE_CLANG)
    return()
  endif()
  quilm_add_clang_project(quilm_tsan Tsan tsan)
  add_test(NAME tsan_${suite} COMMAND "${CMAKE_BINARY_DIR}/tsan/tsan_${suite}" --gtest_brief=1 ${ARGN}
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tsan")
  set_tests_properties(tsan_${suite} PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1;TSAN_OPTIONS=halt_on_error=1"
                       TIMEOUT 300 LABELS tsan)
endfunction()
