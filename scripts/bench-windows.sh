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

# One Wine process lives for the whole run, so that the desktop process Wine starts with
# the first window belongs to it and not to the benchmark, whose output it would hold.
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

"$root/windows/wine-run.sh" "$state" "$build/bin/win32_window_bench.exe" </dev/null
