#!/usr/bin/env bash
# Installs what the build needs, builds the engine and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_BUILD_TESTS=OFF -DQUILM_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quilm
exec ./build/bin/QUILM "$@"
