# The suite runs the demo game in the program's own loop: the demo tool writes the game, XTest
# (the file-dialog suite's input source) double-clicks its row, the headless run of the same game
# links the demo's writer, and the suite keeps its screenshot.
add_dependencies(${name} quilm_demogame)
target_compile_definitions(${name} PRIVATE QUILM_DEMOGAME_PATH="$<TARGET_FILE:quilm_demogame>"
                                           QUILM_DEMO_IN_PROGRAM_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/demo-in-program.png")
target_link_libraries(${name} PRIVATE quilm_demogame_writer)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
target_sources(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/__ProgramClasses/GuiDialogHandlers/FileEvents/FakeInput.cpp")
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
# Its window covers the whole screen: never beside another suite that draws on it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
# The large-level suite keeps its figures beside the screenshots.
target_compile_definitions(${name} PRIVATE QUILM_LEVEL_STRESS_ARTIFACTS="${CMAKE_BINARY_DIR}/test-artifacts")
