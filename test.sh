#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(build_jobs)

echo "== Build and test"
cmake -S . -B build -G Ninja -DTALLIVO_BUILD_BENCH=ON -DTALLIVO_WERROR=ON
cmake --build build -j "$jobs"
cmake --build build --target format-check
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Calculation core without Qt, under AddressSanitizer and UBSan, and the fuzz target"
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja \
    -DTALLIVO_BUILD_UI=OFF -DTALLIVO_SANITIZE=ON -DTALLIVO_FUZZ=ON -DTALLIVO_WERROR=ON
cmake --build build-san -j "$jobs"
ctest --test-dir build-san --output-on-failure -j "$jobs"
