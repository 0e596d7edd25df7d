# XTest clicks the box and the menu; the helpers of this folder keep Xlib apart from the tests. The
# suite runs the program's start-up and covers the screen, and keeps its screenshot of the box.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
file(GLOB display_helpers CONFIGURE_DEPENDS "${dir}/*.cpp")
list(FILTER display_helpers EXCLUDE REGEX "_test\\.cpp$")
target_sources(${name} PRIVATE ${display_helpers})
target_compile_definitions(${name} PRIVATE QUILM_MESSAGEBOX_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/message-box.png")
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
