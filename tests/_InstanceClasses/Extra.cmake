# The walks check their notes in the level suites.
target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/_InstanceClasses/CheckedWalkNotes.cpp")
# The compiled-script fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(ScriptRunner)
# The level suites under the address and leak sanitizers.
include("${CMAKE_SOURCE_DIR}/tests/Asan/AsanTest.cmake")
quilm_add_asan_test(Level)
# OpenSSL's SHA-256 seals the independently built level file of the editor's scroll-key test.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
