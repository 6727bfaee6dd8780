#!/usr/bin/env bash
# Cross-builds the Windows half of the project with mingw-w64 and runs its tests under
# Wine, headless. Every piece of Wine state lives in the build folder.
# Usage: scripts/test-windows.sh [BUILD_DIR]   (default: build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
jobs=${JOBS:-$(nproc)}

"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 libwine-dev \
    libz-mingw-w64-dev dpkg-dev nsis
# libpff for mingw-w64 from Debian's source package, once per build folder.
JOBS=$jobs "$root/scripts/libpff-mingw.sh" "$build/libpff-src" "$build/libpff"
JOBS=$jobs "$root/scripts/libcsv-mingw.sh" "$build/libcsv-src" "$build/libcsv"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
fi
cmake -S "$root" -B "$build" -G "Unix Makefiles" -Wno-dev "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Debug -DKVX_WERROR=ON \
    -DKVX_WITH_PFF=ON -DKVX_PFF_PREFIX="$build/libpff" -DKVX_CSV_PREFIX="$build/libcsv"
cmake --build "$build" -j"$jobs"

# One Wine process lives for the whole run: Wine starts its desktop process with the
# first program that needs it, and a desktop started by a test would hold CTest's
# output pipe for a while after each test ends.
state="$build/wine"
ready="$state/keepalive.ready"
mkdir -p "$state"
rm -f "$ready"
# Windows are drawn by Wine's null display driver, which needs no X server. The desktop
# process reads the driver when it starts, so the choice is made before anything runs.
"$root/windows/wine-run.sh" "$state" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    </dev/null >/dev/null 2>&1
"$root/windows/wine-run.sh" "$state" "$build/bin/wine-keepalive.exe" "Z:$ready" </dev/null >/dev/null 2>&1 &
keepalive=$!
trap 'kill "$keepalive" 2>/dev/null || true; wait "$keepalive" 2>/dev/null || true' EXIT
for _ in $(seq 600); do
    [[ -f "$ready" ]] && break
    kill -0 "$keepalive" 2>/dev/null || { echo "Wine did not start" >&2; exit 1; }
    sleep 0.1
done

cd "$build"
ctest --output-on-failure --timeout 600 -j"$jobs"
