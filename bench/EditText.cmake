# The edit box benchmark builds its font with the tests' sprite helpers.
target_sources(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests/Support/TestSprites.cpp")
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
