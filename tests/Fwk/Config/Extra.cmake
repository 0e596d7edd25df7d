# The configuration reader's fuzz target: built with clang in a project of its own when clang
# is installed, and run for a short budget as a test of its own.
find_program(QUILM_CLANGXX NAMES clang++ clang++-14)
find_program(QUILM_CLANG NAMES clang clang-14)
if(QUILM_CLANGXX AND QUILM_CLANG AND NOT TARGET quilm_fuzz)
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
  add_test(NAME fuzz_ConfigReader
           COMMAND "${CMAKE_BINARY_DIR}/fuzz/fuzz_ConfigReader" -max_total_time=5 -seed=1 -rss_limit_mb=1024
                   "${CMAKE_BINARY_DIR}/fuzz/corpus_ConfigReader"
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  set_tests_properties(fuzz_ConfigReader PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1" TIMEOUT 120)
endif()
