# Registers one thread-sanitizer suite of tests/Tsan as a test. The project is built once with
# clang, as a project of its own, when clang is installed; without clang nothing is added.
find_program(QUILM_TSAN_CLANGXX NAMES clang++ clang++-14)
find_program(QUILM_TSAN_CLANG NAMES clang clang-14)

function(quilm_add_tsan_test suite)
  if(NOT QUILM_TSAN_CLANGXX OR NOT QUILM_TSAN_CLANG)
    return()
  endif()
  if(NOT TARGET quilm_tsan)
    include(ExternalProject)
    ExternalProject_Add(quilm_tsan
      SOURCE_DIR "${CMAKE_SOURCE_DIR}/tests/Tsan"
      BINARY_DIR "${CMAKE_BINARY_DIR}/tsan"
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QUILM_TSAN_CLANGXX} -DCMAKE_C_COMPILER=${QUILM_TSAN_CLANG}
                 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -DQUILM_ENGINE_LIB=$<TARGET_FILE:quilm_engine>
      DEPENDS quilm_engine
      BUILD_ALWAYS ON
      INSTALL_COMMAND "")
  endif()
  add_test(NAME tsan_${suite} COMMAND "${CMAKE_BINARY_DIR}/tsan/tsan_${suite}" --gtest_brief=1
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tsan")
  set_tests_properties(tsan_${suite} PROPERTIES ENVIRONMENT "QUILM_HEADLESS=1;TSAN_OPTIONS=halt_on_error=1"
                       TIMEOUT 300)
endfunction()
