# The sort benchmark sorts the tests' layer class.
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
