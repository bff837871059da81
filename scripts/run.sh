#!/usr/bin/env bash
# Builds the system and runs the program.  The program itself is not built
# yet: this builds every library there is and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_TESTS=OFF
cmake --build build -j "$jobs"
if [ -x build/zt_main ]; then
  exec build/zt_main "$@"
fi
echo "Built the libraries (af). The program zt_main is not built."
