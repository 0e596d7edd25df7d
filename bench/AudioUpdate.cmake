# Counts the program's own heap allocations (the counted allocator calls malloc) per tick.
target_link_options(bench_${stem} PRIVATE "-Wl,--wrap=malloc")
