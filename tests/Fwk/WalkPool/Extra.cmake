# The walks also run under the thread sanitizer.
include("${CMAKE_SOURCE_DIR}/tests/Tsan/TsanTest.cmake")
quilm_add_tsan_test(WalkPool)
