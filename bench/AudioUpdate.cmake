# Counts the program's own heap allocations (the counted allocator calls malloc) per tick, and
# times the program's calls of libsamplerate's src_process and src_simple.
target_link_options(bench_${stem} PRIVATE "-Wl,--wrap=malloc" "-Wl,--wrap=src_process" "-Wl,--wrap=src_simple")
