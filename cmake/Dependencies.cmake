# Debian packages the engine links against (installed by tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/Packages.cmake)
pkg_check_modules(QDEP REQUIRED IMPORTED_TARGET ${QUILM_PACKAGES})

add_library(quilm_deps INTERFACE)
target_link_libraries(quilm_deps INTERFACE PkgConfig::QDEP Threads::Threads ${CMAKE_DL_LIBS})
