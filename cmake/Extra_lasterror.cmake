# Programs export the last-error slot's setter, which libraries loaded at run time bind by name.
function(quilm_extra_lasterror target)
  target_link_options(${target} INTERFACE
    "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/src/Platform/Linux/ExportedSymbols.list")
endfunction()
