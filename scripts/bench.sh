#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them beside their peers.
# Extra arguments go to every benchmark program (e.g. --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
bash scripts/deps.sh bench
zt_use_ccache
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_TESTS=OFF -DZT_BENCH=ON "${ZT_CMAKE_LAUNCHER[@]}"
cmake --build build-bench -j "$jobs"
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
