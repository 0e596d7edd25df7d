# XTest makes the fake keys, motion and buttons of the raw-input tests.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
