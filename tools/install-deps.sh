#!/usr/bin/env bash
# Installs every Debian package the engine's build and tests need. Safe to run again.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake pkg-config
  liballegro4-dev libloadpng4-dev libpng-dev zlib1g-dev
  libflac-dev libogg-dev libvorbis-dev libmpg123-dev libsamplerate0-dev libasound2-dev
  libx11-dev libxext-dev libxi-dev libxrandr-dev libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libssl-dev      # SHA-256 benchmark peer and test reference
  nettle-dev      # second SHA-256 benchmark peer
  libpng-tools    # pngfix checks the stored-deflate PNG writer
  clang           # libFuzzer targets
  libxml2-dev     # markup lexer benchmark peer
  libxxhash-dev   # hash benchmark peer
  libbox2d-dev    # collision stage benchmark peer (b2DynamicTree)
  xvfb xauth
  libxft-dev fonts-dejavu-core fonts-ipafont-gothic   # message box text: Xft, Latin and CJK glyphs
  xclip  # clipboard tests cross-check the selection with another program
  openbox   # test-only: the window manager the program's managed-window test runs under
  x11-xkb-utils   # test-only: setxkbmap sets the keyboard layouts the raw-input tests type on
  wmctrl xdotool   # test-only: the desktop suite closes and finds windows as a person's tools do
  util-linux       # test-only: setpriv runs the program as another user (a read-only folder)
  # The decoders' packages above (libflac-dev, libvorbis-dev with vorbisfile and vorbisenc,
  # libmpg123-dev) also give the tests libFLAC's and libvorbisenc's encoders for fixtures.
  sox libsox-fmt-mp3   # test-only: encodes the MP3 fixtures (no MP3 encoder library is linked)
  libfreetype-dev fonts-dejavu-core   # build-time: the built-in fonts are rasterised from DejaVu
  tesseract-ocr   # test-only: reads the demo game's texts from its pictures
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
