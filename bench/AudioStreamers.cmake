# The WAV images come from the test fixtures' writer.
target_include_directories(bench_AudioStreamers PRIVATE "${CMAKE_SOURCE_DIR}/tests")
