# The X helpers of this folder and the place of the screenshot the suite keeps.
file(GLOB x11_helpers CONFIGURE_DEPENDS "${dir}/*.cpp")
list(FILTER x11_helpers EXCLUDE REGEX "_test\\.cpp$")
target_sources(${name} PRIVATE ${x11_helpers})
target_include_directories(${name} PRIVATE "${dir}")
target_compile_definitions(${name} PRIVATE QUILM_GUI_REGION_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/gui-region.png")
# It paints the root window and shapes a window over the whole screen.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
