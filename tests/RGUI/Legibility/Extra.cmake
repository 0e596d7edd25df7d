# The theme's entry names are read from the markup sources, for the messages.
target_compile_definitions(${name} PRIVATE QUILM_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
