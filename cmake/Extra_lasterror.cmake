# Programs export the last-error slot's setter, which libraries loaded at run time bind by name;
# it is kept even where nothing in the program calls it.
function(quilm_extra_lasterror target)
  target_link_options(${target} INTERFACE "LINKER:--undefined=SetLastError"
    "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/src/Platform/Linux/ExportedSymbols.list")
endfunction()
