# The HID branch of the devices and the device-map and profile readers under libFuzzer, each
# for a short budget as a test of its own.
include("${CMAKE_SOURCE_DIR}/tests/Fuzz/FuzzTest.cmake")
quilm_add_fuzz_test(InputHid)
quilm_add_fuzz_test(InputMaps)
