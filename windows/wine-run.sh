#!/usr/bin/env bash
# Runs a Windows program under Wine with every piece of Wine state inside STATE_DIR:
# the prefix, HOME and the XDG folders, so nothing is written into the user's home.
# Usage: wine-run.sh STATE_DIR PROGRAM.exe [ARG ...]
# The prefix is made on first use (about 12 s); concurrent first runs wait for it.
set -euo pipefail

state=$(realpath -m "$1")
shift

export WINEPREFIX="$state/prefix"
export HOME="$state/home"
export XDG_CONFIG_HOME="$state/home/.config"
export XDG_DATA_HOME="$state/home/.local/share"
export XDG_CACHE_HOME="$state/home/.cache"
export XDG_RUNTIME_DIR="$state/run"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop menus, and no offer to install Mono or Gecko into the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Wine's ANSI code page follows the locale; the tests expect Windows-1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

wine=${KVX_WINE:-/usr/lib/wine/wine64}
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [[ ! -f "$WINEPREFIX/.kvx-ready" ]]; then
    exec 9>"$state/prefix.lock"
    flock 9
    if [[ ! -f "$WINEPREFIX/.kvx-ready" ]]; then
        if ! "$wine" wineboot -i >"$state/wineboot.log" 2>&1; then
            echo "wine-run.sh: making the Wine prefix failed:" >&2
            cat "$state/wineboot.log" >&2
            exit 1
        fi
        "${wine%/*}/wineserver" -w
        touch "$WINEPREFIX/.kvx-ready"
    fi
    exec 9>&-
fi

exec "$wine" "$@"
