# The pkg-config packages the engine links against, read by the main build and by the clang
# projects of tests/Fuzz, tests/Asan and tests/Tsan. A new system package joins this list and
# tools/install-deps.sh.
set(QUILM_PACKAGES
  allegro loadpng libpng zlib flac vorbisfile vorbis ogg libmpg123 samplerate alsa
  x11 xext xi xrandr xft fontconfig)
