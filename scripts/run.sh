#!/usr/bin/env bash
# Builds the system and starts the program zt_main: in an X11 window when
# DISPLAY is set, otherwise at the terminal (its console on standard output,
# each typed line entered as a command line; the end of input closes it).
# Arguments go to the program (a model file name).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
bash scripts/deps.sh build
zt_use_ccache
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_TESTS=OFF "${ZT_CMAKE_LAUNCHER[@]}"
cmake --build build -j "$jobs" --target zt_main
exec build/zt_main "$@"
