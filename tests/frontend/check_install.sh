#!/usr/bin/env bash
# Checks what the build installs, and the Debian package made of it.
#   check_install.sh install BUILD_DIR   `cmake --install` into a scratch
#       DESTDIR: the program, the desktop entry (desktop-file-validate) and
#       the hicolor icons at their sizes.
#   check_install.sh package BUILD_DIR   `cpack -G DEB` into a scratch
#       directory: the package's name, dependencies and files.
# CMAKE and CPACK name the tools when they are not those on the PATH.
# Exits 77 (skipped) only when a tool it needs is not installed.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAILED: $*"; exit 1; }
need() {
    command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed (apt-get install $2)"; exit 77; }
}

# The width and height of a PNG file, from its IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

# The files of an installed tree under PREFIX (a directory).
check_tree() {
    local root=$1
    [ -x "$root/bin/bigcalc" ] || fail "no executable $root/bin/bigcalc"
    local entry=$root/share/applications/bigcalc.desktop
    [ -f "$entry" ] || fail "no desktop entry $entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    grep -qx 'Exec=bigcalc' "$entry" || fail "the entry does not start bigcalc"
    grep -qx 'Icon=bigcalc' "$entry" || fail "the entry does not name the icon"
    grep -qx 'Categories=Utility;Calculator;' "$entry" || fail "the entry's categories"
    for size in 32 64 128 256; do
        local icon=$root/share/icons/hicolor/${size}x${size}/apps/bigcalc.png
        [ -f "$icon" ] || fail "no icon $icon"
        [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon"), not ${size}x${size}"
    done
}

case $mode in
install)
    need desktop-file-validate desktop-file-utils
    DESTDIR="$work/root" "${CMAKE:-cmake}" --install "$build" --prefix /usr >"$work/install.log" ||
        { cat "$work/install.log"; fail "cmake --install"; }
    check_tree "$work/root/usr"
    echo "PASSED: cmake --install puts the program, a valid desktop entry and four icons under /usr"
    ;;
package)
    need desktop-file-validate desktop-file-utils
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    (cd "$work" && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
        >"$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log"; fail "cpack -G DEB"; }
    debs=("$work"/out/bigcalc_*.deb)
    [ -f "${debs[0]}" ] || fail "no bigcalc_*.deb in $(ls "$work/out")"
    deb=${debs[0]}
    [ "$(dpkg-deb -f "$deb" Package)" = bigcalc ] || fail "package name $(dpkg-deb -f "$deb" Package)"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation2 \
                   qt6-translations-l10n; do
        grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
    done
    dpkg-deb -x "$deb" "$work/unpacked"
    check_tree "$work/unpacked/usr"
    echo "PASSED: $(basename "$deb") installs the program, its entry and icons; Depends: $depends"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
