#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs all tests.  Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
stage "deps (test)" bash scripts/deps.sh test
zt_use_ccache
jobs=$(nproc 2>/dev/null || echo 2)
# -O1 with line tables only: the sanitizers see the same code paths and
# report file and line, and the build takes half the time of -O2 -g on a
# small machine (the -O3 build below still looks for optimiser warnings).
# The test sources themselves compile at -O0 (tests/CMakeLists.txt).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DZT_SANITIZE=ON -DZT_WERROR=ON -DZT_TESTS=ON "${ZT_CMAKE_LAUNCHER[@]}"
stage "sanitizer build" cmake --build build-test -j "$jobs"
# The optimised build must be warning-free too (-O3 finds other warnings).
# It builds the libraries and programs, not the tests: the test sources are
# warning-checked by the build above, and -O3 finds nothing more in them.
cmake -S . -B build-release-check -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZT_WERROR=ON -DZT_TESTS=OFF "${ZT_CMAKE_LAUNCHER[@]}"
stage "-O3 warning build" cmake --build build-release-check -j "$jobs"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
stage "tests" ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 600
