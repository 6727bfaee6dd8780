#!/usr/bin/env bash
# Renders every wizard page and both dialogs to PNG files under a real X server.
# Usage: screenshots.sh SCREENSHOT_TOOL OUTPUT_FOLDER
# The folders page also goes to docs/folders-page.png, where the README shows it.
set -euo pipefail

tool=${1:?usage: screenshots.sh SCREENSHOT_TOOL OUTPUT_FOLDER}
out=${2:?usage: screenshots.sh SCREENSHOT_TOOL OUTPUT_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb
trap 'kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true' EXIT

# The font set the GUI tests measure with, when the build made one: the pictures then show
# what the tests check, whatever else the machine has installed.
fonts="$(cd "$(dirname "$tool")" && pwd)/fonts.conf"
if [[ -f "$fonts" ]]; then
    export FONTCONFIG_FILE="$fonts"
fi

mkdir -p "$out"
DISPLAY=":${display}" QT_QPA_PLATFORM=xcb "$tool" "$out"

mkdir -p "$root/docs"
cp "$out/page2-folders.png" "$root/docs/folders-page.png"
echo "$root/docs/folders-page.png"
