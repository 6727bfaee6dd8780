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
