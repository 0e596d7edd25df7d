# Peer of the markup lexer: libxml2's parser.
pkg_check_modules(QUILM_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
target_link_libraries(bench_QtmlLexer PRIVATE PkgConfig::QUILM_LIBXML2)
