# The level benchmark builds its physics data with the tests' physics helpers.
target_sources(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests/Support/TestPhysics.cpp")
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
