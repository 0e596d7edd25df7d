# The test plug-in, built here too; the benchmark reads its bytes and exports the log it writes.
add_library(bench_object_engine_plugin SHARED "${CMAKE_SOURCE_DIR}/tests/_InstanceClasses/ObjectEngines/plugin/TestPlugin.cpp")
target_include_directories(bench_object_engine_plugin PRIVATE "${CMAKE_SOURCE_DIR}/src"
  "${CMAKE_SOURCE_DIR}/tests/_InstanceClasses/ObjectEngines")
target_compile_options(bench_object_engine_plugin PRIVATE -fno-gnu-unique -fvisibility=hidden)
set_target_properties(bench_object_engine_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
add_dependencies(bench_ObjectEngine bench_object_engine_plugin)
target_include_directories(bench_ObjectEngine PRIVATE "${CMAKE_SOURCE_DIR}/tests/_InstanceClasses/ObjectEngines")
target_compile_definitions(bench_ObjectEngine PRIVATE
  "OBJECT_ENGINE_PLUGIN=\"$<TARGET_FILE:bench_object_engine_plugin>\"")
set_target_properties(bench_ObjectEngine PROPERTIES ENABLE_EXPORTS ON)
