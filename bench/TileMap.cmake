# The tile map benchmark builds its tile set with the tests' sprite helpers.
target_sources(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests/Support/TestSprites.cpp")
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
