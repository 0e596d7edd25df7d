# The file dialogs' filter texts and folder texts, fuzzed for a short budget as tests of their own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(file_dialog_filter)
quilm_add_fuzz_test(file_dialog_paths)
