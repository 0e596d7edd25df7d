# The source loader's tests write markup under the toolkit folder beside their program: a folder of
# its own keeps it away from the suites that start the program and from the archive builder's test.
set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin/rgui-lexer")
# The markup lexer's fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(qtml_pass1)
quilm_add_fuzz_test(qtml_pass2)
