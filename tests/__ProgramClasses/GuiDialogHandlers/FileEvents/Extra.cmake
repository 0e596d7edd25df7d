# The suite runs the program's start-up, covers the screen and drives it through XTest (in a
# source of its own: the graphics library's names clash with Xlib's); it keeps its screenshots.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
target_sources(${name} PRIVATE "${dir}/FakeInput.cpp")
# On an X server of its own (OwnXServer.cpp): its presses meet no other suite's windows.
target_sources(${name} PRIVATE "${dir}/OwnXServer.cpp")
target_compile_definitions(${name} PRIVATE QUILM_FILEDIALOG_DELETE_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/file-dialog-delete.png"
                                           QUILM_FILEDIALOG_SORTED_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/file-dialog-sorted.png"
                                           QUILM_FILEDIALOG_SAVE_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/file-dialog-save.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
