# The codec fixtures are encoded at test time: libvorbisenc beside the decoders' libraries.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
target_link_libraries(${name} PRIVATE PkgConfig::VORBISENC)

# The streamers' fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(AudioStreamers)

# The plug-in host and stream tests load the two test plug-ins built beside them.
include("${CMAKE_CURRENT_SOURCE_DIR}/_InstanceClasses/AudioHandlers/Plugins.cmake")
add_dependencies(${name} qap_test_tone qap_test_none)
target_compile_definitions(${name} PRIVATE QAP_TONE_PLUGIN="$<TARGET_FILE:qap_test_tone>"
                           QAP_NONE_PLUGIN="$<TARGET_FILE:qap_test_none>")
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# Both audio suites use the play-back folder beside the test programs: never at the same time.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK playback_folder)")
