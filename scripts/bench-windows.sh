#!/usr/bin/env bash
# Cross-builds the Win32 window's benchmark (Release, with mingw-w64) beside kvx-import.exe
# and the data-file reader, and runs it under Wine, headless. libcsv and ICU for mingw come
# from the cache of the Windows test build (scripts/test-windows.sh); every piece of Wine
# state lives in the build folder.
# Usage: scripts/bench-windows.sh [BUILD_DIR [CACHE_DIR]]
#        (defaults: build/windows-bench, build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows-bench}")
cache=$(realpath -m "${2:-$root/build/windows}")
jobs=${JOBS:-$(nproc)}

# shellcheck source=windows-setup.sh
source "$root/scripts/windows-setup.sh"
windows_setup "$root" "$cache" "$jobs"
cmake -S "$root" -B "$build" "${windows_cmake_args[@]}" -DCMAKE_BUILD_TYPE=Release -DKVX_BUILD_TESTS=OFF \
    -DKVX_BUILD_BENCH=ON
cmake --build "$build" -j"$jobs" --target win32_window_bench kvx-import kvx-pstread wine-keepalive

start_wine "$root" "$build"

"$root/windows/wine-run.sh" "$build/wine" "$build/bin/win32_window_bench.exe" </dev/null
