# The suite starts the real program: it needs the program built and its path.
add_dependencies(${name} quilm)
target_compile_definitions(${name} PRIVATE QUILM_PROGRAM_PATH="$<TARGET_FILE:quilm>")
