#!/usr/bin/env bash
# Configures and builds the suite in the build directory given as the first
# argument (default: build); further arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
