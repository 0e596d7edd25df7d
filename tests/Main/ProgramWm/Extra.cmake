# The suite starts the real program under openbox on an X server of its own.
add_dependencies(${name} quilm)
target_compile_definitions(${name} PRIVATE QUILM_PROGRAM_PATH="$<TARGET_FILE:quilm>"
                                           QUILM_WM_SCREENSHOTS="${CMAKE_BINARY_DIR}/test-artifacts")
pkg_check_modules(XTST_WM REQUIRED IMPORTED_TARGET xtst x11 xext)
target_link_libraries(${name} PRIVATE PkgConfig::XTST_WM)
# Its windows cover the whole screen: never beside another suite that draws on it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
