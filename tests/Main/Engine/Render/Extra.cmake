# The reference oracle and the command-buffer builder of the render tests.
file(GLOB render_reference CONFIGURE_DEPENDS "${dir}/Reference/*.cpp")
target_sources(${name} PRIVATE ${render_reference})
target_include_directories(${name} PRIVATE "${dir}")
