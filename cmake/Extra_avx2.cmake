# The AVX2 forms of the vector loops: -mavx2 for their own files alone, chosen at start-up
# where the CPU has AVX2.
function(quilm_extra_avx2 target)
  file(GLOB_RECURSE avx2_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*_Avx2.cpp")
  set_source_files_properties(${avx2_sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -mavx2)
endfunction()
