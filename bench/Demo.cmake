# The demo benchmark writes the demo game with the demo's own writer.
target_link_libraries(bench_Demo PRIVATE quilm_demogame_writer)
