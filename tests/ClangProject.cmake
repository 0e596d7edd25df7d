# A folder of tests/ built once into the build folder `binary` with clang, as a project of its own, against the engine library.
# Sets QUILM_HAVE_CLANG; without clang nothing is added. Nor is anything under a sanitised main
# build: these projects bring their own sanitizers and link the engine library uninstrumented.
find_program(QUILM_CLANGXX NAMES clang++ clang++-14)
find_program(QUILM_CLANG NAMES clang clang-14)
if(QUILM_CLANGXX AND QUILM_CLANG AND NOT QUILM_SANITIZE)
  set(QUILM_HAVE_CLANG TRUE)
else()
  set(QUILM_HAVE_CLANG FALSE)
endif()

function(quilm_add_clang_project target folder binary)
  if(TARGET ${target} OR NOT QUILM_HAVE_CLANG)
    return()
  endif()
  include(ExternalProject)
  ExternalProject_Add(${target}
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/tests/${folder}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/${binary}"
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${QUILM_CLANGXX} -DCMAKE_C_COMPILER=${QUILM_CLANG}
               -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_SOURCE_DIR=${CMAKE_SOURCE_DIR}
               -DQUILM_DEBUG_INFO=${QUILM_DEBUG_INFO}
               -DQUILM_ENGINE_LIB=$<TARGET_FILE:quilm_engine>
    DEPENDS quilm_engine
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()
