# The suite writes a toolkit folder beside its program (the archive builder's and the PNG loader's
# tests): a folder of its own keeps it from shadowing the archive of the suites that start the program.
set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin/fwk")
# OpenSSL's SHA-256 seals the independently built container fixtures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# The container fuzzer is built in the clang project of tests/Fuzz (see tests/Fwk/Config/Extra.cmake,
# which adds that project when clang is installed) and run for a short budget.
include("${CMAKE_SOURCE_DIR}/tests/ClangProject.cmake")
if(QUILM_HAVE_CLANG)
  add_test(NAME fuzz_container
           COMMAND "${CMAKE_BINARY_DIR}/fuzz/fuzz_container" -max_total_time=5 -seed=1 -max_len=16384 -rss_limit_mb=2048
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  set_tests_properties(fuzz_container PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1" TIMEOUT 120 LABELS fuzz)
endif()
