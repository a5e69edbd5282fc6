#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing).
# Usage: scripts/bootstrap.sh [build|test|bench|fonts]
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-image-formats-plugins
    nlohmann-json3-dev rapidjson-dev libsodium-dev libfontconfig-dev libcurl4-openssl-dev libpulse-dev
    libgtest-dev googletest libbenchmark-dev fonts-open-sans clang-format
    dpkg-dev file)
test_pkgs=(xvfb openbox wmdocker x11-utils xdotool wmctrl imagemagick
    pulseaudio pulseaudio-utils python3 python3-pil procps clang-14 libclang-rt-14-dev
    osslsigncode openssl lintian desktop-file-utils appstream python3-dateutil tzdata
    at-spi2-core python3-pyatspi dbus x11-xserver-utils weston xwayland qt6-wayland
    haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils faketime libfaketime)
# The benchmarks' anchors (libical, libvips, Pillow, icalendar, Tk) and their session.
bench_pkgs=(libical-dev python3-icalendar python3-dateutil libvips-dev python3-pil python3-tk time
    xvfb openbox wmdocker wmctrl xdotool x11-utils pulseaudio pulseaudio-utils procps)

# Only to regenerate the bundled symbol font (tools/fonts/make_symbols.py).
fonts_pkgs=(python3-fonttools fonts-dejavu-core)

want=("${build_pkgs[@]}")
case "${1:-build}" in
test) want+=("${test_pkgs[@]}") ;;
bench) want+=("${bench_pkgs[@]}") ;;
fonts) want=("${fonts_pkgs[@]}") ;;
esac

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
