#!/usr/bin/env bash
# Checks the Debian package of the build without installing it: unpacked into a temporary
# root, its programs run from there, its desktop entry and icons point at installed files,
# and its dependencies can be satisfied from the machine's package sources.
# Usage: check-package.sh PACKAGE_DIR VERSION SAMPLE_DATA_FILE
set -euo pipefail

package_dir=$(realpath "$1")
version=$2
data_file=$(realpath "$3")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

shopt -s nullglob
debs=("$package_dir"/*.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "expected one package in $package_dir, found ${#debs[@]} (the build makes it: target test_package)"
deb=${debs[0]}
[[ -f $data_file ]] || fail "no sample data file $data_file (target sample_store)"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The programs run from the unpacked root, with nothing of ours on the PATH and no installed
# copy of the reader, so that only the reader beside the unpacked programs can be found.
reader=usr/libexec/kvx_importer/kvx-pstread
if [[ -e $root/$reader ]]; then
    [[ -x $root/$reader ]] || fail "$reader is not executable"
    [[ ! -e /$reader ]] || fail "/$reader is installed on this machine; remove the package first"
fi
for program in usr/bin/kvx_importer usr/bin/kvx-import; do
    [[ -x $root/$program ]] || fail "$program is missing or not executable"
done
run() { env -i PATH=/usr/bin:/bin HOME="$root" "$@"; }

out=$(run "$root/usr/bin/kvx-import" --version) || fail "kvx-import --version failed"
[[ $out == *"$version"* ]] || fail "kvx-import --version printed '$out', not version $version"

out=$(cd "$root" && run "$root/usr/bin/kvx-import" --list-folders "$data_file" 2>&1) ||
    fail "kvx-import --list-folders failed: $out"
for folder in '\Contacts\Family' '\Colleagues\Former colleagues'; do
    grep -qF "$folder" <<<"$out" || fail "--list-folders does not show '$folder': $out"
done

# The desktop entry starts an installed program and shows an installed icon.
desktop=("$root"/usr/share/applications/*.desktop)
[[ ${#desktop[@]} -eq 1 ]] || fail "expected one desktop entry, found ${#desktop[@]}"
exec_line=$(sed -n 's/^Exec=//p' "${desktop[0]}")
exec_program=${exec_line%% *}
if [[ $exec_program == /* ]]; then
    [[ -x $root$exec_program ]] || fail "Exec names $exec_program, which the package does not install"
else
    [[ -x $root/usr/bin/$exec_program ]] || fail "Exec names $exec_program, which is not in /usr/bin of the package"
fi
icon=$(sed -n 's/^Icon=//p' "${desktop[0]}")
for size in 16x16 32x32 48x48 256x256 scalable; do
    compgen -G "$root/usr/share/icons/hicolor/$size/apps/$icon.*" >/dev/null || fail "no $size icon named $icon"
done
for file in usr/share/man/man1/kvx-import.1.gz usr/share/man/man1/kvx_importer.1.gz \
    usr/share/doc/kvx-importer/copyright usr/share/metainfo/org.example.kvx_importer.metainfo.xml; do
    [[ -f $root/$file ]] || fail "$file is missing"
done

# Dependencies: the computed shared libraries and the fonts, all to be had from apt.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *fonts-liberation2* ]] || fail "Depends lacks fonts-liberation2: $depends"
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks the Qt libraries dpkg-shlibdeps finds: $depends"
apt-get -s -o Debug::NoLocking=1 satisfy "$depends" >/dev/null || fail "apt-get cannot satisfy: $depends"
echo "package $(basename "$deb") checked"
