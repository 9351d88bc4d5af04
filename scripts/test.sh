#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test twice: in a
# normal build with warnings as errors, and under AddressSanitizer and
# UndefinedBehaviorSanitizer with the standard library's assertions on. Then
# a short run of each fuzz target against GMP, and the planted faults that
# the suites must catch.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
    cmake --build "$dir"
    ctest --test-dir "$dir" --output-on-failure
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIGCALC_BENCH=ON
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DBIGCALC_SANITIZE=ON
bash scripts/fuzz.sh 20
bash scripts/planted-faults.sh
