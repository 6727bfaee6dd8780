#!/usr/bin/env bash
# Cross-builds the Windows half of the project with mingw-w64 and runs its tests under
# Wine, headless. Every piece of Wine state lives in the build folder.
# Usage: scripts/test-windows.sh [BUILD_DIR]   (default: build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
jobs=${JOBS:-$(nproc)}

# shellcheck source=windows-setup.sh
source "$root/scripts/windows-setup.sh"
windows_setup "$root" "$build" "$jobs"
cmake -S "$root" -B "$build" "${windows_cmake_args[@]}" -DCMAKE_BUILD_TYPE=Debug -DKVX_WERROR=ON
cmake --build "$build" -j"$jobs"

start_wine "$root" "$build"

cd "$build"
ctest --output-on-failure --timeout 600 -j"$jobs"
