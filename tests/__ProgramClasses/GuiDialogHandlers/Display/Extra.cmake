# The suite runs the program's start-up and covers the screen, and keeps its screenshot of the box.
target_compile_definitions(${name} PRIVATE QUILM_MESSAGEBOX_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/message-box.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
