# The suite starts the real program as a person runs it (no QUILM_HEADLESS: the X11 desktop and
# message-box backends) on an X server of its own, with and without openbox.
add_dependencies(${name} quilm quilm_demogame)
target_compile_definitions(${name} PRIVATE QUILM_PROGRAM_PATH="$<TARGET_FILE:quilm>"
                                           QUILM_DEMOGAME_PATH="$<TARGET_FILE:quilm_demogame>"
                                           QUILM_DESKTOP_SCREENSHOTS="${CMAKE_BINARY_DIR}/test-artifacts")
pkg_check_modules(XTST_DESKTOP REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST_DESKTOP)
# The consent test's game files are sealed with SHA-256 by the byte builder.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
# Its starts are bounded in wall time: under the sanitizers' slowdown, beside other suites, they
# miss those bounds for load alone, so there the suite runs by itself.
if(QUILM_SANITIZE)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RUN_SERIAL TRUE)")
endif()
