# libFuzzer targets, built with clang when it is installed (libFuzzer needs it) and run for a few
# seconds by CTest. The readers under test are compiled again with clang's coverage; the rest of
# the engine comes from the engine library. A build with sanitizers of its own (g++ runtimes)
# leaves the fuzzer out: the two runtimes do not mix.
find_program(QUILM_CLANGXX NAMES clang++ clang++-14)
if(QUILM_CLANGXX AND NOT QUILM_SANITIZE)
  set(fuzz_bin "${CMAKE_BINARY_DIR}/tests/bin/fuzz_container")
  set(fuzz_sources
    "${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/ContainerWalk_fuzz.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/Support/ContainerWalk.cpp"
    "${CMAKE_SOURCE_DIR}/src/Fwk/CFileIO.cpp"
    "${CMAKE_SOURCE_DIR}/src/Fwk/Container.cpp"
    "${CMAKE_SOURCE_DIR}/src/Fwk/CResDataArchive.cpp"
    "${CMAKE_SOURCE_DIR}/src/Libs/7zCrypto/Sha256.cpp")
  add_custom_command(OUTPUT "${fuzz_bin}"
    COMMAND "${QUILM_CLANGXX}" -std=c++20 -g -O1 -w
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      "-I${CMAKE_SOURCE_DIR}/src" "-I${CMAKE_CURRENT_SOURCE_DIR}" ${QDEP_CFLAGS}
      -o "${fuzz_bin}" ${fuzz_sources} "$<TARGET_FILE:quilm_engine>" ${QDEP_LDFLAGS} -lpthread -ldl
    DEPENDS ${fuzz_sources} quilm_engine
    COMMENT "Building the container fuzzer with clang"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(fuzz_container ALL DEPENDS "${fuzz_bin}")
  add_test(NAME fuzz_container
    COMMAND "${fuzz_bin}" -max_total_time=5 -seed=1 -max_len=16384 -rss_limit_mb=2048 -print_final_stats=0
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  set_tests_properties(fuzz_container PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1" TIMEOUT 120)
endif()
