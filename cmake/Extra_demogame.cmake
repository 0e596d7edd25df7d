# The demo game: its writer (a library of the tools, never linked into the engine) and the tool
# that writes it beside the program.
add_library(quilm_demogame_writer STATIC tools/demogame/DemoGame.cpp)
target_include_directories(quilm_demogame_writer PUBLIC tools)
target_link_libraries(quilm_demogame_writer PUBLIC quilm_container_writer quilm_engine)

add_executable(quilm_demogame tools/demogame/DemoGameMain.cpp)
target_link_libraries(quilm_demogame PRIVATE quilm_demogame_writer quilm_engine)
set_target_properties(quilm_demogame PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

function(quilm_extra_demogame target)
endfunction()
