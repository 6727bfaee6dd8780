#!/usr/bin/env bash
# Renders every page of the Win32 wizard and both dialogs to PNG files under Wine, on a
# private Xvfb server and in a Wine prefix of its own (the tests' prefix uses Wine's null
# display driver, which shows nothing).
# Usage: screenshots-windows.sh [BUILD_DIR] [OUTPUT_FOLDER]   (defaults: build/windows, BUILD_DIR/screenshots)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
out=$(realpath -m "${2:-$build/screenshots}")
tool="$build/bin/win32_screenshots.exe"
[[ -f "$tool" ]] || { echo "$tool is missing: cmake --build $build --target win32_screenshots" >&2; exit 1; }

# shellcheck source=xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb
state="$build/wine-screenshots"
export WINEPREFIX="$state/prefix" HOME="$state/home" XDG_CONFIG_HOME="$state/home/.config"
export XDG_DATA_HOME="$state/home/.local/share" XDG_CACHE_HOME="$state/home/.cache" XDG_RUNTIME_DIR="$state/run"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 DISPLAY=":${display}"
unset WAYLAND_DISPLAY
wine=${KVX_WINE:-/usr/lib/wine/wine64}
trap '"${wine%/*}/wineserver" -k 2> /dev/null || true; kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true' EXIT

mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$out"
chmod 700 "$XDG_RUNTIME_DIR"
if [[ ! -f "$WINEPREFIX/.kvx-ready" ]]; then
    "$wine" wineboot -i > "$state/wineboot.log" 2>&1
    "${wine%/*}/wineserver" -w
    touch "$WINEPREFIX/.kvx-ready"
fi
"$wine" "$tool" "Z:$out"
ls "$out"
