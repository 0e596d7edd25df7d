# The scene helpers of this folder and the place of the screenshot the suite keeps.
file(GLOB scene_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
list(FILTER scene_sources EXCLUDE REGEX "_test\\.cpp$")
target_sources(${name} PRIVATE ${scene_sources})
target_include_directories(${name} PRIVATE "${dir}")
target_compile_definitions(${name} PRIVATE QUILM_SCENE_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/scene.png")
# Its window covers the whole screen: never beside another suite that draws on it.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK x11_screen)")
