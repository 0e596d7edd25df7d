# The peer of the hash benchmark: xxHash's XXH32.
pkg_check_modules(QUILM_XXHASH REQUIRED IMPORTED_TARGET libxxhash)
target_link_libraries(bench_Hash PRIVATE PkgConfig::QUILM_XXHASH)
