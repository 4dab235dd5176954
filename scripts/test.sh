#!/usr/bin/env bash
# Installs dependencies, builds everything, and runs all tests: once in the
# normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer.
# Both builds build the page (frontend/); the page's type check and Vitest
# suites run in the normal build's CTest run (label "frontend").
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs=$(nproc)

# Tests on explicitly: run.sh builds the same folder without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
ninja -C build -j "$jobs"
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TESTS=ON -DVELMORA_SANITIZE=ON
ninja -C build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --no-tests=error -j "$jobs")

# The parsers' fuzzers for a short fixed time (longer runs by hand).
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build-fuzz -j "$jobs"
./build-fuzz/fuzz_literal_reader -max_len=4096 -max_total_time=30 -timeout=10
