# XTest makes the fake keys, motion and buttons that reach the input manager; the start-up test
# runs the program's own start-up, which claims the single-instance socket.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
