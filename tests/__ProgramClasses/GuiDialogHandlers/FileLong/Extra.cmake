# The suite runs the program's start-up, covers the screen and clicks through XTest (the input
# source of the file events suite); it keeps its screenshot.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
target_sources(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/__ProgramClasses/GuiDialogHandlers/FileEvents/FakeInput.cpp")
target_compile_definitions(${name} PRIVATE QUILM_FILEDIALOG_LONG_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/file-dialog-long-folder.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
