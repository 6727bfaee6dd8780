#!/usr/bin/env bash
# Builds the Windows installer (NSIS) from a Release cross build with mingw-w64, its
# programs stripped of symbols:
# BUILD_DIR/kvx_importer-<version>-setup.exe. libcsv and ICU for mingw come from the
# cache of the Windows test build (scripts/test-windows.sh), so they are built once for both.
# Usage: scripts/windows-package.sh [BUILD_DIR [TEST_BUILD_DIR]]
#        (defaults: build/windows-package, build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows-package}")
cache=$(realpath -m "${2:-$root/build/windows}")
jobs=${JOBS:-$(nproc)}

# shellcheck source=windows-setup.sh
source "$root/scripts/windows-setup.sh"
windows_setup "$root" "$cache" "$jobs"
cmake -S "$root" -B "$build" "${windows_cmake_args[@]}" -DCMAKE_BUILD_TYPE=Release -DKVX_BUILD_TESTS=OFF \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s
cmake --build "$build" -j"$jobs" --target windows_package
ls -l "$build"/kvx_importer-*-setup.exe
