# The suite runs the program's start-up with a generated game, covers the screen and drives the
# debugger through XTest (the file-dialog suite's input source: Xlib's names clash with the
# graphics library's); it keeps its screenshot.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
target_sources(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/__ProgramClasses/GuiDialogHandlers/FileEvents/FakeInput.cpp")
# On an X server of its own, as the program suites: a window of a suite beside it on the shared
# server took a press of its menus (the restart chosen from the debugger's File menu went astray).
target_sources(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/Main/Program/OwnXServer.cpp")
target_compile_definitions(${name} PRIVATE QUILM_DEBUGGER_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/game-debugger.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
