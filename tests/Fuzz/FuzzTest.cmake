# Registers one libFuzzer target of tests/Fuzz as a short test. The fuzz project is built once
# with clang, as a project of its own, when clang is installed; without clang nothing is added.
include("${CMAKE_SOURCE_DIR}/tests/ClangProject.cmake")

function(quilm_add_fuzz_test fuzzer)
  if(NOT QUILM_HAVE_CLANG)
    return()
  endif()
  quilm_add_clang_project(quilm_fuzz Fuzz fuzz)
  add_test(NAME fuzz_${fuzzer}
           COMMAND "${CMAKE_BINARY_DIR}/fuzz/fuzz_${fuzzer}" -max_total_time=5 -seed=1 -rss_limit_mb=1024
                   "${CMAKE_BINARY_DIR}/fuzz/corpus_${fuzzer}"
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  set_tests_properties(fuzz_${fuzzer} PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1" TIMEOUT 120 LABELS fuzz)
endfunction()
