# XTest makes the fake keys, motion and buttons of the raw-input tests.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
target_link_libraries(${name} PRIVATE PkgConfig::XTST)
# The message box test keeps its screenshot here.
target_compile_definitions(${name} PRIVATE QUILM_MESSAGEBOX_SCREENSHOT="${CMAKE_BINARY_DIR}/test-artifacts/messagebox.png")
# On an X server of its own (OwnXServer.cpp): its clicks at a box's place meet no other suite's windows.
target_sources(${name} PRIVATE "${dir}/OwnXServer.cpp")
