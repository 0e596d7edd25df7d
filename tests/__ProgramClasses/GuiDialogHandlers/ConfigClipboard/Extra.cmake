# The test reads and owns the CLIPBOARD selection over an X connection of its own.
pkg_check_modules(X11LIB REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${name} PRIVATE PkgConfig::X11LIB)
target_sources(${name} PRIVATE "${dir}/SelectionPeer.cpp")
# The selection is the display's: never beside another suite that owns it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
