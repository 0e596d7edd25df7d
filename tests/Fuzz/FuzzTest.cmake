# Registers one libFuzzer target of tests/Fuzz as a short test. The fuzz project is built once
# with clang, as a project of its own, when clang is installed; without clang nothing is added.
find_program(QUILM_CLANGXX NAMES clang++ clang++-14)
find_program(QUILM_CLANG NAMES clang clang-14)

function(quilm_add_fuzz_test fuzzer)
  if(NOT QUILM_CLANGXX OR NOT QUILM_CLANG)
    return()
  endif()
  if(NOT TARGET quilm_fuzz)
    include(ExternalProject)
    ExternalProject_Add(quilm_fuzz
      SOURCE_DIR "${CMAKE_SOURCE_DIR}/tests/Fuzz"
      BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QUILM_CLANGXX} -DCMAKE_C_COMPILER=${QUILM_CLANG}
                 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DQUILM_ENGINE_LIB=$<TARGET_FILE:quilm_engine>
      DEPENDS quilm_engine
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
  endif()
  add_test(NAME fuzz_${fuzzer}
           COMMAND "${CMAKE_BINARY_DIR}/fuzz/fuzz_${fuzzer}" -max_total_time=5 -seed=1 -rss_limit_mb=1024
                   "${CMAKE_BINARY_DIR}/fuzz/corpus_${fuzzer}"
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  set_tests_properties(fuzz_${fuzzer} PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1" TIMEOUT 120)
endfunction()
