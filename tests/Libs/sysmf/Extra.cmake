# A library without the shim's exports: the binders map it and find nothing.
add_library(sysmf_fixture_no_exports SHARED "${CMAKE_CURRENT_LIST_DIR}/fixture/NoShimExports.cpp")
set_target_properties(sysmf_fixture_no_exports PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/fixtures")
add_dependencies(${name} sysmf_fixture_no_exports)
target_compile_definitions(${name} PRIVATE "SYSMF_FIXTURE_NO_EXPORTS=\"$<TARGET_FILE:sysmf_fixture_no_exports>\"")
