# The file dialogs' filter texts and folder texts, fuzzed for a short budget as tests of their own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(file_dialog_filter)
quilm_add_fuzz_test(file_dialog_paths)

# The handlers' statics before the entry point and at the exit of a run that starts none of them:
# the allocator's exit check, shown on the standard error stream, must find no block.
add_executable(dialog_statics_probe "${dir}/StaticsProbe/DialogStaticsProbe.cpp")
target_link_libraries(dialog_statics_probe PRIVATE quilm_engine)
set_target_properties(dialog_statics_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
add_test(NAME dialog_statics_at_exit COMMAND dialog_statics_probe)
set_tests_properties(dialog_statics_at_exit PROPERTIES PASS_REGULAR_EXPRESSION "Zero Leaks! Awesome!"
                     FAIL_REGULAR_EXPRESSION "not at its start value|memory leaks found" LABELS dialogs)
