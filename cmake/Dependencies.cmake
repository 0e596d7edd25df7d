# Debian packages the engine links against (installed by tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QDEP REQUIRED IMPORTED_TARGET
  allegro loadpng libpng zlib flac vorbisfile vorbis ogg libmpg123 samplerate alsa
  x11 xext xi xrandr xft fontconfig)

add_library(quilm_deps INTERFACE)
target_link_libraries(quilm_deps INTERFACE PkgConfig::QDEP Threads::Threads ${CMAKE_DL_LIBS})
