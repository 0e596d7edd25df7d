# The AVX-512 forms of the vector loops: -mavx512f -mavx512bw -mavx512vl for their own files
# alone, chosen at start-up where the CPU has them.
function(quilm_extra_avx512 target)
  file(GLOB_RECURSE avx512_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*_Avx512.cpp")
  set_source_files_properties(${avx512_sources} TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl")
endfunction()
