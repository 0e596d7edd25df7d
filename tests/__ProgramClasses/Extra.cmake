# The byte builder that checks the generated game files hashes their bodies.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# The debugger's watch-file reading with a refresh of the rows read, fuzzed for a short budget as a
# test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(watch_file)
