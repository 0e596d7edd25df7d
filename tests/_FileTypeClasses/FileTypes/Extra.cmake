# OpenSSL's SHA-256 seals the independently built container fixtures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# The music and sound-effect group readers' fuzz target, run for a short budget as a test.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(AudioGroup)
