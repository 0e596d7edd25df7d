# The suite starts the real program: it needs the program built and its path.
add_dependencies(${name} quilm)
target_compile_definitions(${name} PRIVATE QUILM_PROGRAM_PATH="$<TARGET_FILE:quilm>")
# On an X server of its own (OwnXServer.cpp): its presses and captures meet no other suite's windows.
target_sources(${name} PRIVATE "${dir}/OwnXServer.cpp")
# Its windows cover the whole screen: never beside another suite that draws on it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
# The GUI start-up test keeps its screenshot of the shaped main window here.
target_compile_definitions(${name} PRIVATE QUILM_GUI_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/gui-main-window.ppm")
# The drawing tags' showcase: its markup, its images and its reference picture.
target_sources(${name} PRIVATE "${dir}/GuiShowcase.cpp")
target_compile_definitions(${name} PRIVATE QUILM_GUI_TAGS_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/gui-tags.png"
                                           QUILM_GUI_TAGS_REFERENCE="${CMAKE_BINARY_DIR}/test-artifacts/gui-tags-reference.png")
# The menu test moves and presses the pointer through XTest and keeps its screenshot beside the other.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
target_compile_definitions(${name} PRIVATE QUILM_MENU_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/gui-menus.ppm")
# The games list tests click and press keys through XTest too.
# Its game files are checked against the byte builder, which hashes them.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
# The input tests probe the built-in GUI with the images of the built archive.
target_sources(${name} PRIVATE "${dir}/BuiltInArchive.cpp")
target_compile_definitions(${name} PRIVATE QUILM_GUI_ARCHIVE="${QUILM_RESGEN_DIR}/rgui.archive")
# The demo program test writes the demo game with the demo tool.
add_dependencies(${name} quilm_demogame)
target_compile_definitions(${name} PRIVATE QUILM_DEMOGAME_PATH="$<TARGET_FILE:quilm_demogame>"
                                           QUILM_DEMO_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/demo-game.png")
# The dialog tests add a display mode through XRandR and read the built-in markup's sources.
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr)
target_link_libraries(${name} PRIVATE PkgConfig::XRANDR)
target_compile_definitions(${name} PRIVATE QUILM_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
# Its starts are bounded in wall time: under the sanitizers' slowdown, beside other suites, they
# miss those bounds for load alone, so there the suite runs by itself.
if(QUILM_SANITIZE)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RUN_SERIAL TRUE)")
endif()
