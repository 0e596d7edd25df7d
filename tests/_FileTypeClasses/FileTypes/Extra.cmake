# OpenSSL's SHA-256 seals the independently built container fixtures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
# The physics set reader's fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(PhysicsSet)
quilm_add_fuzz_test(LayerChunks)
quilm_add_fuzz_test(AudioGroup)
