# Library peers of the load path: OpenSSL and nettle SHA-256.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(QUILM_NETTLE REQUIRED IMPORTED_TARGET nettle)
target_link_libraries(bench_FileIO PRIVATE OpenSSL::Crypto PkgConfig::QUILM_NETTLE)
