# The X helper of tools/measure-footprint.sh: finds the demo's icon and double-clicks it (XTest).
pkg_check_modules(QXTST REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(quilm_xprobe tools/footprint/XProbe.cpp)
target_link_libraries(quilm_xprobe PRIVATE PkgConfig::QXTST)
set_target_properties(quilm_xprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

function(quilm_extra_footprint target)
endfunction()
