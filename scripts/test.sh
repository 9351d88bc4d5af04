#!/usr/bin/env bash
# Installs what the tests need, checks that the C++ files are formatted as
# .clang-format says, then builds and runs the tests in the builds
# of CMakePresets.json, every one with warnings as errors:
#   test      every test and the benchmark smoke run (RelWithDebInfo)
#   sanitize  every test under AddressSanitizer and UndefinedBehaviorSanitizer
#             with the standard library's assertions (Debug)
#   tsan      the command and window tests under ThreadSanitizer (the timing
#             run's worker thread), Qt's own threads left out of its reports
#   cet       Release with -fcf-protection=full, every test, then
#             scripts/check-cet.sh: IBT and the shadow stack kept
# Then a short run of each fuzz target against GMP, and the planted faults
# that the suites must catch.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen

bash scripts/check-format.sh

run_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1"
    ctest --preset "$1"
}

run_preset test
run_preset sanitize
run_preset tsan
run_preset cet
bash scripts/check-cet.sh build/cet
bash scripts/fuzz.sh 20
bash scripts/planted-faults.sh
