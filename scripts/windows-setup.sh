# Sourced by the scripts that cross-build for Windows (test-windows.sh, windows-package.sh).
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
