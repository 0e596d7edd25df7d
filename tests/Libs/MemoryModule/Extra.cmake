# Two test libraries, with and without an entry; the tests read their bytes and load them from memory.
foreach(kind entry plain)
  add_library(memory_fixture_${kind} SHARED "${CMAKE_CURRENT_LIST_DIR}/fixture/FixtureLibrary.cpp")
  target_compile_options(memory_fixture_${kind} PRIVATE -fno-gnu-unique)
  set_target_properties(memory_fixture_${kind} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/fixtures")
  add_dependencies(${name} memory_fixture_${kind})
endforeach()
target_compile_definitions(memory_fixture_entry PRIVATE FIXTURE_WITH_ENTRY)
target_compile_definitions(${name} PRIVATE
  "MEMORY_FIXTURE_ENTRY=\"$<TARGET_FILE:memory_fixture_entry>\""
  "MEMORY_FIXTURE_PLAIN=\"$<TARGET_FILE:memory_fixture_plain>\"")
# The test libraries import their event functions from the test program.
set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
# The ELF export reader's fuzz target, run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(ElfExports)
