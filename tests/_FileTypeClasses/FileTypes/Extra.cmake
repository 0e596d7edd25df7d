# OpenSSL's SHA-256 seals the independently built container fixtures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
# The physics set reader's fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(PhysicsSet)
quilm_add_fuzz_test(LayerChunks)
quilm_add_fuzz_test(AudioGroup)

# The handler fuzz target, seeded with every game file these tests generate: a run of this suite
# that writes them comes first.
quilm_add_fuzz_test(Handlers)
if(TEST fuzz_Handlers)
  add_test(NAME fuzz_Handlers_seeds COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  set_tests_properties(fuzz_Handlers_seeds PROPERTIES FIXTURES_SETUP handler_seeds LABELS fuzz
    ENVIRONMENT "QUILM_HEADLESS=1;QUILM_HANDLER_SEEDS=${CMAKE_BINARY_DIR}/fuzz/corpus_Handlers")
  set_tests_properties(fuzz_Handlers PROPERTIES FIXTURES_REQUIRED handler_seeds)
endif()

# The level reader's fuzz target, seeded with the levels (and the files they name) that the level
# reader's tests generate: a run of those tests that writes them comes first.
quilm_add_fuzz_test(Level)
if(TEST fuzz_Level)
  add_test(NAME fuzz_Level_seeds COMMAND ${name} --gtest_brief=1 --gtest_filter=QlvHandler.*
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  set_tests_properties(fuzz_Level_seeds PROPERTIES FIXTURES_SETUP level_seeds LABELS fuzz
    ENVIRONMENT "QUILM_HEADLESS=1;QUILM_HANDLER_SEEDS=${CMAKE_BINARY_DIR}/fuzz/corpus_Level")
  set_tests_properties(fuzz_Level PROPERTIES FIXTURES_REQUIRED level_seeds)
endif()
