#!/usr/bin/env bash
# Builds libcsv (the CSV tokenizer of the card reader) for 64-bit Windows, static, with
# mingw-w64 from Debian's source package and installs it into PREFIX. A stamp named after
# the source version makes a second run a no-op.
# Usage: scripts/libcsv-mingw.sh WORK_DIR PREFIX
set -euo pipefail

# shellcheck source=debian-source.sh
source "$(dirname "$0")/debian-source.sh"
mingw_source_build libcsv "$1" "$2"
export PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH=""
./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared \
    > "$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
make -j"$jobs" libcsv.la > "$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
make install-libLTLIBRARIES install-nobase_libcsv_includeHEADERS > /dev/null 2>> "$work/make.log" ||
    { tail -n 40 "$work/make.log" >&2; exit 1; }
touch "$stamp"
