# The WAV images and the encoded fixtures come from the test fixtures' writer and encoders.
target_include_directories(bench_AudioStreamers PRIVATE "${CMAKE_SOURCE_DIR}/tests")
pkg_check_modules(BENCH_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
target_link_libraries(bench_AudioStreamers PRIVATE PkgConfig::BENCH_VORBISENC)
