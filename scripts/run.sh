#!/usr/bin/env bash
# Installs what bigcalc needs, builds it (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIGCALC_TESTS=OFF
cmake --build build/release --target bigcalc
exec build/release/frontend/bigcalc "$@"
