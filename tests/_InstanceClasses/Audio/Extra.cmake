# OpenSSL's SHA-256 seals the independently built game-file fixtures of the audio-file tests.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# Both audio suites use the play-back folder beside the test programs: never at the same time.
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RESOURCE_LOCK playback_folder)")
