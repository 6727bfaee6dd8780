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
# Wine now and then fails to start a program: a test program ends at once without a word,
# or a program it starts fails with ERROR_INTERNAL_ERROR (each seen about once in ten runs
# of the whole suite, never when the test ran again). A test that fails is therefore run
# once more, and is red only when it fails twice; the first failure stays in the output,
# and the list of tests that needed a second run is printed at the end.
status=0
ctest --output-on-failure --timeout 600 -j"$jobs" --repeat until-pass:2 || status=$?
failed=$(awk '/^[0-9]+\/[0-9]+ Test: /{name=$0} /^Test Failed/{print name}' Testing/Temporary/LastTest.log 2> /dev/null |
    sort -u)
if [[ -n "$failed" ]]; then
    echo "Tests that failed at least once under Wine (the second run of each decided):"
    echo "$failed"
fi
exit "$status"
