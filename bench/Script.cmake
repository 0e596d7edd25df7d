# The script assembler of the tests builds the benchmark's scripts.
target_sources(bench_Script PRIVATE "${CMAKE_SOURCE_DIR}/tests/Support/ScriptAssembler.cpp")
target_include_directories(bench_Script PRIVATE "${CMAKE_SOURCE_DIR}/tests")
