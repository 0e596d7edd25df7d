# OpenSSL's SHA-256 seals the independently built game-file fixtures of the audio-file tests.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
