# Two test audio plug-ins from one source: one plays ".tone" files, one claims nothing.
foreach(plugin tone none)
  add_library(qap_test_${plugin} MODULE "${CMAKE_CURRENT_SOURCE_DIR}/_InstanceClasses/AudioHandlers/Plugins/ToneInput.cpp")
  target_include_directories(qap_test_${plugin} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(qap_test_${plugin} PRIVATE Threads::Threads)
  set_target_properties(qap_test_${plugin} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/plugins")
endforeach()
target_compile_definitions(qap_test_tone PRIVATE QAP_TEST_CLAIMS_TONE=1)
target_compile_definitions(qap_test_none PRIVATE QAP_TEST_CLAIMS_TONE=0)
