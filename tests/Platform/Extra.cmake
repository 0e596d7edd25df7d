# The platform's fuzz targets (the HID report-descriptor parser, the file-type database, the mount
# tables and the folder rule), each run for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(HidDescriptor)
quilm_add_fuzz_test(MimeDatabase)
quilm_add_fuzz_test(MountTable)
quilm_add_fuzz_test(PathRule)
