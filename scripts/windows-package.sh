#!/usr/bin/env bash
# Builds the Windows installer (NSIS) from a Release cross build with mingw-w64, its
# programs stripped of symbols:
# BUILD_DIR/kvx_importer-<version>-setup.exe. libpff and libcsv for mingw come from the
# cache of the Windows test build (scripts/test-windows.sh), so they are built once for both.
# Usage: scripts/windows-package.sh [BUILD_DIR [TEST_BUILD_DIR]]
#        (defaults: build/windows-package, build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows-package}")
cache=$(realpath -m "${2:-$root/build/windows}")
jobs=${JOBS:-$(nproc)}

# Wine runs the table generator of the wizard's window at build time.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 libwine-dev \
    libz-mingw-w64-dev dpkg-dev nsis
JOBS=$jobs "$root/scripts/libpff-mingw.sh" "$cache/libpff-src" "$cache/libpff"
JOBS=$jobs "$root/scripts/libcsv-mingw.sh" "$cache/libcsv-src" "$cache/libcsv"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
fi
cmake -S "$root" -B "$build" -G "Unix Makefiles" -Wno-dev "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release -DKVX_BUILD_TESTS=OFF \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -DKVX_WITH_PFF=ON -DKVX_PFF_PREFIX="$cache/libpff" \
    -DKVX_CSV_PREFIX="$cache/libcsv"
cmake --build "$build" -j"$jobs" --target windows_package
ls -l "$build"/kvx_importer-*-setup.exe
