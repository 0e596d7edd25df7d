# Hooks for build steps that belong to one subsystem (generated resources and the like).
# Each cmake/Extra_*.cmake file defines a function quilm_extra_<name>(target); they all run
# on the engine library.
file(GLOB QUILM_EXTRA_MODULES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/Extra_*.cmake")
foreach(module ${QUILM_EXTRA_MODULES})
  include(${module})
endforeach()

function(quilm_engine_extras target)
  foreach(module ${QUILM_EXTRA_MODULES})
    get_filename_component(name ${module} NAME_WE)
    string(REPLACE "Extra_" "" name ${name})
    cmake_language(CALL quilm_extra_${name} ${target})
  endforeach()
endfunction()
