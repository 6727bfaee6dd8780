#!/usr/bin/env bash
# Builds ICU (common, i18n and its data; the code page's transliteration, normalization and
# the card reader's character-set detector) for 64-bit Windows, static, with mingw-w64 from
# Debian's source package and installs it into PREFIX. The data is linked into the
# programs (libsicudt.a), cut down to what they use (icu-data-keep.txt). A stamp named
# after the source version and the list of data kept makes a second run a no-op.
# Usage: scripts/icu-mingw.sh WORK_DIR PREFIX
set -euo pipefail

scripts=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=debian-source.sh
source "$scripts/debian-source.sh"
mingw_source_build icu "$1" "$2" "$(sha1sum < "$scripts/icu-data-keep.txt" | cut -c1-12)"

launcher=""
command -v ccache > /dev/null && launcher="ccache "
parts=(--disable-tests --disable-samples --disable-extras --disable-layoutex --disable-icuio
    --disable-icu-config)
log() { tail -n 40 "$1" >&2; exit 1; }

# A cross build takes the tools of a host build of the same version: Debian's icu-devtools
# are that build's tools, so the host tree is configured only for what it tells the cross
# build about itself (config/icucross.*), its bin folder holding Debian's tools.
mkdir -p "$work/native/bin"
(cd "$work/native" && "$src/source/configure" "${parts[@]}" > configure.log 2>&1 &&
    make config/icucross.mk config/icucross.inc >> configure.log 2>&1) || log "$work/native/configure.log"
for tool in $(dpkg-query -L icu-devtools | grep -E '/s?bin/[^/]+$'); do
    ln -sf "$tool" "$work/native/bin/"
done

# The data archive of the source package holds every locale, collation, dictionary and
# converter; the programs keep what they use (icu-data-keep.txt): about 3 MB of 30.
archive="$src/source/data/in/icudt72l.dat"
"$work/native/bin/icupkg" -l "$archive" > "$work/data-all.lst"
grep -v -x -E -f <(grep -v -e '^#' -e '^$' "$scripts/icu-data-keep.txt") "$work/data-all.lst" \
    > "$work/data-remove.lst"
# Only the break rules and dictionaries that no transliterator uses may go missing.
"$work/native/bin/icupkg" --ignore-deps -r "$work/data-remove.lst" "$archive" 2> "$work/data-remove.log"
if grep -v '^Item brkitr/root.res depends on missing item brkitr/' "$work/data-remove.log" >&2; then
    echo "ICU's data cannot do without the items above: add them to $scripts/icu-data-keep.txt" >&2
    exit 1
fi

mkdir -p "$work/cross"
(cd "$work/cross" && CC="${launcher}$host-gcc" CXX="${launcher}$host-g++" CFLAGS=-O2 CXXFLAGS=-O2 \
    "$src/source/configure" --host="$host" --prefix="$prefix" --with-cross-build="$work/native" \
    --enable-static --disable-shared --with-data-packaging=static "${parts[@]}" \
    > configure.log 2>&1) || log "$work/cross/configure.log"
# The data build unpacks the archive again, and would refuse the break rules left out.
sed -i 's|/icupkg -d |/icupkg --ignore-deps -d |' "$work/cross/data/Makefile"
grep -q -e '--ignore-deps' "$work/cross/data/Makefile" || { echo "ICU's data build changed: $work/cross/data/Makefile" >&2; exit 1; }
make -C "$work/cross" -j"$jobs" all LOCAL_SUBDIRS="common i18n data" \
    > "$work/cross/make.log" 2>&1 || log "$work/cross/make.log"
make -C "$work/cross" install LOCAL_SUBDIRS="common i18n" \
    > "$work/cross/install.log" 2>&1 || log "$work/cross/install.log"
# Named like the two libraries beside it, not as ICU's packager names it for mingw.
install -m 644 "$work/cross/lib/sicudt.a" "$prefix/lib/libsicudt.a"
touch "$stamp"
