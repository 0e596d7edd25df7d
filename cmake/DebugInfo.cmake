# Debug information of optimised builds: "full" keeps all of it (-g); "lines" keeps only the line
# tables that debugger and sanitizer backtraces need (-g1), about a fifth of the size. Either way
# the debug sections are compressed in objects and executables when the toolchain can.
set(QUILM_DEBUG_INFO "full" CACHE STRING "Debug information to keep: full or lines")
set_property(CACHE QUILM_DEBUG_INFO PROPERTY STRINGS full lines)
if(QUILM_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
elseif(NOT QUILM_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QUILM_DEBUG_INFO must be full or lines, not ${QUILM_DEBUG_INFO}")
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -gz)
set(CMAKE_REQUIRED_LINK_OPTIONS -gz)
check_cxx_source_compiles("int main() { return 0; }" QUILM_HAVE_COMPRESSED_DEBUG)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(QUILM_HAVE_COMPRESSED_DEBUG)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
