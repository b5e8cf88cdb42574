#!/usr/bin/env bash
# Builds a release build, installs it into dist/ (the program folder) and starts the planner.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF -DQINGHE_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX="$PWD/dist" >/dev/null
cmake --build build/release
cmake --install build/release >/dev/null
[ "${QINGHE_NO_START:-}" = "1" ] && exit 0
exec ./dist/qinghe
