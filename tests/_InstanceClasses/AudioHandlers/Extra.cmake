# The codec fixtures are encoded at test time: libvorbisenc beside the decoders' libraries.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
target_link_libraries(${name} PRIVATE PkgConfig::VORBISENC)

# The streamers' fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(AudioStreamers)
