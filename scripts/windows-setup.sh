# Sourced by the scripts that cross-build for Windows (test-windows.sh, windows-package.sh,
# bench-windows.sh).
# windows_setup ROOT CACHE_DIR JOBS installs what the cross build needs, builds libcsv and
# ICU for mingw-w64 into CACHE_DIR/libcsv and CACHE_DIR/icu (once per folder), and
# sets windows_cmake_args to the options every Windows configuration takes.
windows_setup() {
    local root=$1 cache=$2 jobs=$3
    # Wine also runs the table generator of the wizard's window at build time; makensis
    # builds the installer; ICU's cross build takes the host's ICU tools.
    "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 libwine-dev icu-devtools \
        dpkg-dev nsis
    JOBS=$jobs "$root/scripts/libcsv-mingw.sh" "$cache/libcsv-src" "$cache/libcsv"
    JOBS=$jobs "$root/scripts/icu-mingw.sh" "$cache/icu-src" "$cache/icu"
    windows_cmake_args=(-G "Unix Makefiles" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
        -DKVX_WITH_DATA_FILES=ON -DKVX_CSV_PREFIX="$cache/libcsv" -DKVX_ICU_PREFIX="$cache/icu")
    # ccache, where installed, lets several checkouts of the tree share their objects.
    if command -v ccache > /dev/null; then
        windows_cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
    fi
}

# start_wine ROOT BUILD_DIR starts the one Wine process that lives for the whole run, with
# its state in BUILD_DIR/wine, and ends it when the calling script exits. Wine starts its
# desktop process with the first program that needs it; started by a test or the
# benchmark, that process would hold their output pipe for a while after they end.
start_wine() {
    local root=$1 build=$2
    local state="$build/wine"
    local ready="$state/keepalive.ready"
    mkdir -p "$state"
    rm -f "$ready"
    # Windows are drawn by Wine's null display driver, which needs no X server. The desktop
    # process reads the driver when it starts, so the choice is made before anything runs.
    "$root/windows/wine-run.sh" "$state" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        </dev/null >/dev/null 2>&1
    "$root/windows/wine-run.sh" "$state" "$build/bin/wine-keepalive.exe" "Z:$ready" </dev/null >/dev/null 2>&1 &
    wine_keepalive=$!
    trap 'kill "$wine_keepalive" 2>/dev/null || true; wait "$wine_keepalive" 2>/dev/null || true' EXIT
    for _ in $(seq 600); do
        [[ -f "$ready" ]] && return 0
        kill -0 "$wine_keepalive" 2>/dev/null || { echo "Wine did not start" >&2; exit 1; }
        sleep 0.1
    done
}
