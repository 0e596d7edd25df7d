# The walks check their notes in the level suites.
target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/_InstanceClasses/CheckedWalkNotes.cpp")
include("${CMAKE_CURRENT_LIST_DIR}/PluginImages.cmake")
quilm_embed_test_plugins(${name} "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/tests/fixtures/object_engines"
                         full lower noinit huge silent collide)
# The games' containers are sealed with SHA-256 by the independent byte builder.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(QloImage)
