# The script assembler of the game-file writers builds the benchmark's scripts.
target_link_libraries(bench_Script PRIVATE quilm_container_writer quilm_engine)
