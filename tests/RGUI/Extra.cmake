# The layout equations' fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(qtml_expr)
quilm_add_fuzz_test(qtml_build)
quilm_add_fuzz_test(qtml_gui)
quilm_add_fuzz_test(tool_areas)
quilm_add_fuzz_test(edit_text)
