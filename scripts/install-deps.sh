#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running or testing bigcalc
# needs: `install-deps.sh run` for the program, `install-deps.sh test` for
# everything the tests use as well. Only packages that are missing are
# installed: when all are there it needs neither root nor the network.
set -euo pipefail

# qt6-charts-dev draws the measurement window's chart; its CMake files need
# libqt6opengl6-dev. Debian's Qt Charts is under the GPL-3. qt6-svg-dev
# writes the chart as SVG. Qt's own Russian texts come with
# qt6-translations-l10n.
run_packages=(build-essential cmake ninja-build qt6-base-dev qt6-charts-dev libqt6opengl6-dev
              qt6-svg-dev qt6-translations-l10n fonts-liberation2)
test_packages=(libgtest-dev libgmp-dev libbenchmark-dev libssl-dev libboost-dev
               xvfb xauth x11-apps openbox xdotool clang libclang-rt-14-dev
               desktop-file-utils clang-format-14)

packages=("${run_packages[@]}")
[ "${1:-run}" = test ] && packages+=("${test_packages[@]}")

# What dpkg knows as installed; a package it has never heard of is missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
    grep -qx "$package install ok installed" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing ${missing[*]}"

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
