# The suite runs the program's start-up and covers the screen, and keeps its screenshots of the
# file dialogs.
target_compile_definitions(${name} PRIVATE QUILM_FILEDIALOG_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/open-file-dialog.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
