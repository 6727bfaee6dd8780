#!/usr/bin/env bash
# Builds libpff for 64-bit Windows (static, mingw-w64) from Debian's source package and
# installs it into PREFIX. Debian ships libpff for the host only; the Windows build of the
# data-file reader links this one. A stamp named after the source version makes a second
# run a no-op, so only the first build of a build folder pays.
# Usage: scripts/libpff-mingw.sh WORK_DIR PREFIX
set -euo pipefail

# shellcheck source=debian-source.sh
source "$(dirname "$0")/debian-source.sh"
mingw_source_build libpff "$1" "$2"

# The host's pkg-config files describe Linux libraries: none of them may be picked up, so
# libpff uses the copies of its helper libraries that it carries. Its compression comes
# from Debian's zlib for mingw.
export PKG_CONFIG_LIBDIR="$work/no-pkgconfig" PKG_CONFIG_PATH=""
# No threads: libpff is read by one thread of the reader program, and the thread support
# of this release includes a header by a name that only a case-insensitive system finds.
./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared \
    --disable-nls --disable-python --disable-multi-threading-support --with-zlib=/usr/$host \
    > "$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
# The library, its helpers and its header, in the order of the source's own list; not the
# command-line tools, bindings or manuals.
subdirs=$(sed -n '/^SUBDIRS/,/^$/p' Makefile.am | tr -d '\\' | tr -s ' \t\n' ' ' | sed 's/^SUBDIRS = //' |
    sed 's/ pfftools .*//')
make -j"$jobs" SUBDIRS="$subdirs" > "$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
make -C libpff install > /dev/null 2>> "$work/make.log" || { tail -n 40 "$work/make.log" >&2; exit 1; }
make -C include install > /dev/null 2>> "$work/make.log" || { tail -n 40 "$work/make.log" >&2; exit 1; }
touch "$stamp"
