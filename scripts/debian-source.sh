# Sourced by the scripts that build a Debian library for mingw-w64: Debian ships those
# libraries for the host only, so the Windows build compiles them from Debian's own source
# packages. Defines:
#   debian_source_version PACKAGE    prints the version apt would fetch
#   fetch_debian_source PACKAGE VERSION WORK_DIR
#                                    unpacks the source (patches applied) into WORK_DIR and
#                                    prints the path of its tree
#   mingw_source_build PACKAGE WORK_DIR PREFIX [REVISION]
#                                    the common start of such a script (see below)

debian_source_sudo=""
[[ $(id -u) -ne 0 ]] && debian_source_sudo="sudo"

# `apt-get source` needs the archive's source entries; the machine may list binaries only.
debian_source_entries() {
    local package=$1
    apt-cache showsrc "$package" > /dev/null 2>&1 && return 0
    local list=/etc/apt/sources.list.d/kvx-debian-src.sources
    echo "Adding Debian's source packages to apt ($list)" >&2
    $debian_source_sudo tee "$list" > /dev/null << 'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $debian_source_sudo apt-get update -qq
}

debian_source_version() {
    local package=$1 version
    debian_source_entries "$package"
    version=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | head -n1)
    [[ -n "$version" ]] || { echo "no Debian source package for $package" >&2; return 1; }
    echo "$version"
}

fetch_debian_source() {
    local package=$1 version=$2 work=$3
    mkdir -p "$work"
    # As root apt cannot drop to its sandbox user for the download; that only costs a warning.
    (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root "$package=$version" > apt-source.log 2>&1) ||
        { cat "$work/apt-source.log" >&2; return 1; }
    local tree
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
    [[ -n "$tree" ]] || { echo "apt-get source $package unpacked nothing in $work" >&2; return 1; }
    echo "$tree"
}

# The common start of a build script: sets work, prefix, jobs, host, version and stamp for
# building PACKAGE in WORK_DIR into PREFIX, and src, the unpacked source tree, where it
# leaves the shell. Ends the calling script at once when that version is there already
# (and that REVISION of what the script makes of it, when given).
mingw_source_build() {
    local package=$1
    work=$(realpath -m "$2")
    prefix=$(realpath -m "$3")
    jobs=${JOBS:-$(nproc)}
    host=x86_64-w64-mingw32
    version=$(debian_source_version "$package")
    stamp="$prefix/.built-${version//[:~]/_}${4:+-$4}"
    [[ -f "$stamp" ]] && exit 0
    echo "Building $package $version for $host into $prefix"
    rm -rf "$work" "$prefix"
    src=$(fetch_debian_source "$package" "$version" "$work")
    cd "$src"
}
