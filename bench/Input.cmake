# The handwritten pad descriptors come from the test fixtures.
target_include_directories(bench_Input PRIVATE "${CMAKE_SOURCE_DIR}/tests")
