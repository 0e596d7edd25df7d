# The dispatch fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(dispatch)

# The audio suite writes sealed group fixtures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)

# The math, date and clock suites under the address and undefined-behaviour sanitizers.
include("${CMAKE_SOURCE_DIR}/tests/Asan/AsanTest.cmake")
quilm_add_asan_test(EngineMath)
# The runtime and its games list under the address and leak sanitizers.
quilm_add_asan_test(GameRuntime)

# The object, camera and surface suites under the address and undefined-behaviour sanitizers.
quilm_add_asan_test(EngineObjects)

# The save files' fuzz target.
quilm_add_fuzz_test(saves)

# The demo game's headless run writes the game with the demo's own writer.
target_link_libraries(${name} PRIVATE quilm_demogame_writer)
# The demo's headless run keeps its pictures through the first main window's view.
target_compile_definitions(${name} PRIVATE QUILM_DEMO_ARTIFACTS="${CMAKE_BINARY_DIR}/test-artifacts")
