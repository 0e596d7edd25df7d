# The shim library is the built-in resource "DLL_RAVENGUI_NORDSHIM" (raw-data resource 2): the
# engine embeds the library as built, without its debugging data (src/nordshim/CMakeLists.txt).
if(NOT DEFINED QUILM_RESOURCE_2)
  set(QUILM_RESOURCE_2 "${CMAKE_BINARY_DIR}/bin/libnordshim.embedded.so")
endif()

function(quilm_extra_nordshim target)
  add_dependencies(${target} nordshim)
endfunction()
