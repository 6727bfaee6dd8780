#!/usr/bin/env bash
# Installs the Debian package on this machine, runs the installed programs from the PATH,
# reports what lintian finds and removes the package again, also when a check fails.
# Usage: package-check.sh PACKAGE.deb SAMPLE_DATA_FILE
set -euo pipefail

deb=$(realpath "$1")
data_file=$(realpath "$2")
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
name=$(dpkg-deb -f "$deb" Package)

if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    echo "$name is already installed; remove it first (dpkg -r $name)." >&2
    exit 1
fi

remove() { $sudo dpkg -r "$name" >/dev/null && echo "removed $name"; }
trap remove EXIT
$sudo dpkg -i "$deb"

# The programs are found on the PATH, and the wizard starts and stays up on a display.
hash -r
kvx_import=$(command -v kvx-import)
[[ $kvx_import == /usr/bin/kvx-import ]] || { echo "kvx-import found at '$kvx_import'" >&2; exit 1; }
kvx-import --version
kvx-import --list-folders "$data_file"
if command -v man >/dev/null; then man -w kvx-import kvx_importer; fi
status=0
timeout 5 env QT_QPA_PLATFORM=offscreen kvx_importer "$data_file" || status=$?
[[ $status -eq 124 ]] || { echo "the wizard ended with status $status instead of running" >&2; exit 1; }
echo "the wizard started and ran until stopped"

if command -v lintian >/dev/null; then
    lintian -I --pedantic "$deb" || true
fi
