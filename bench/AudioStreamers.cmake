# The WAV images and the encoded fixtures come from the test fixtures' writer and encoders.
target_include_directories(bench_AudioStreamers PRIVATE "${CMAKE_SOURCE_DIR}/tests")
pkg_check_modules(BENCH_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
target_link_libraries(bench_AudioStreamers PRIVATE PkgConfig::BENCH_VORBISENC)
# Times the decoder libraries' calls inside the streamed runs.
target_link_options(bench_AudioStreamers PRIVATE
  "-Wl,--wrap=ov_read_float" "-Wl,--wrap=ov_open_callbacks" "-Wl,--wrap=ov_pcm_seek" "-Wl,--wrap=ov_clear"
  "-Wl,--wrap=mpg123_read" "-Wl,--wrap=mpg123_seek" "-Wl,--wrap=mpg123_open_handle" "-Wl,--wrap=mpg123_close")
