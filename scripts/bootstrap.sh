#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing).
# Usage: scripts/bootstrap.sh [build|test]
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins
    nlohmann-json3-dev libsodium-dev libcurl4-openssl-dev libpulse-dev
    libgtest-dev googletest libbenchmark-dev fonts-open-sans clang-format
    dpkg-dev file)
test_pkgs=(xvfb openbox wmdocker x11-utils xdotool wmctrl imagemagick
    pulseaudio pulseaudio-utils python3 python3-pil procps clang-14 libclang-rt-14-dev
    osslsigncode openssl lintian desktop-file-utils appstream)

want=("${build_pkgs[@]}")
if [ "${1:-build}" = test ]; then
    want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
