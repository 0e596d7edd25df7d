# The suite starts the program in its own process with markup of its own beside it: a folder of
# its own keeps that markup away from the other suites that start the program.
set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin/listview")
target_compile_definitions(${name} PRIVATE QUILM_LISTVIEW_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/list-views.png")
# Its window covers the whole screen: never beside another suite that draws on it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
