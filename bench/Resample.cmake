# The peer of the resampler benchmark: pixman's bilinear scaling.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(bench_${stem} PRIVATE PkgConfig::PIXMAN)
