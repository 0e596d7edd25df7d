# The render benchmark draws the scene test's sprite and font, registered as the tests register them.
target_sources(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests/Main/Scene/SceneAssets.cpp"
                                     "${CMAKE_SOURCE_DIR}/tests/Support/TestSprites.cpp")
target_include_directories(bench_${stem} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/tests/Main/Scene")
# Its peer: pixman's compositor on the same scene.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::PIXMAN)
