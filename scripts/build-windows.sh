#!/usr/bin/env bash
# Cross-builds the Windows program: build-windows/Tockwell.exe (one static executable,
# Qt and the mingw runtime linked in) and build-windows/Tockwell-<version>-win64.zip
# for users (the exe, the fonts' licences and a short README).
# With TOCKWELL_SIGN_CERT and TOCKWELL_SIGN_KEY set, Tockwell.exe is signed
# (scripts/sign-windows.sh; self-update installs only a build of the same signer).
# Installs the cross toolchain when missing and provides the static Qt (scripts/qt-mingw.sh).
# BUILD_DIR_WINDOWS to build elsewhere; extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 cmake ninja-build \
    qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev rapidjson-dev xz-utils zip icoutils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

qt=$(scripts/qt-mingw.sh)
dir=${BUILD_DIR_WINDOWS:-build-windows}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
# Qt's own toolchain file adds its prefix to the cross root path and chains to ours;
# Debian's host Qt provides moc and rcc.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DTOCKWELL_TESTS=OFF -DTOCKWELL_WERROR=$werror "$@" >/dev/null
cmake --build "$dir" -j"${BUILD_JOBS:-$(nproc)}" --target tockwell

version=$(sed -nE 's/^project\(Tockwell VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
# Only Windows' own DLLs may be imported: self-update replaces this one file.
dlls=$(x86_64-w64-mingw32-objdump -p "$dir/Tockwell.exe" | sed -nE 's/.*DLL Name: (.*)/\1/p')
foreign=$(grep -viE '^(kernel32|user32|gdi32|shell32|ole32|oleaut32|advapi32|comdlg32|winmm|winhttp|crypt32|wintrust|uxtheme|dwmapi|imm32|shlwapi|version|ws2_32|netapi32|userenv|setupapi|shcore|d3d9|dxgi|d3d11|d2d1|dwrite|secur32|msvcrt|mpr|authz|wtsapi32|comctl32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
if [ -n "$foreign" ]; then
    echo "Tockwell.exe imports DLLs that Windows does not have: $foreign" >&2
    exit 1
fi

# The application manifest Windows reads from the resources (type 24, id 1).
manifest=$(wrestool -x --raw --type=24 --name=1 "$dir/Tockwell.exe" 2>/dev/null || true)
for entry in 'requestedExecutionLevel level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \
    '>PerMonitorV2, PerMonitor<' '>true/pm<' '<longPathAware[^>]*>true<' 'Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    if ! grep -q -- "$entry" <<<"$manifest"; then
        echo "Tockwell.exe: the embedded manifest lacks $entry" >&2
        exit 1
    fi
done

if [ -n "${TOCKWELL_SIGN_CERT:-}" ]; then
    command -v osslsigncode >/dev/null || {
        SUDO=""
        [ "$(id -u)" -ne 0 ] && SUDO=sudo
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends osslsigncode
    }
    scripts/sign-windows.sh "$dir/Tockwell.exe"
    echo "$dir/Tockwell.exe signed"
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-zip.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Tockwell"
cp "$dir/Tockwell.exe" "$stage/Tockwell/"
cp resources/fonts/OpenSans-LICENSE.txt resources/fonts/Gelasio-OFL.txt resources/fonts/TockwellSymbols-LICENSE.txt \
    "$stage/Tockwell/"
sed "s/@VERSION@/$version/" resources/windows/README.txt.in | sed 's/$/\r/' >"$stage/Tockwell/README.txt"
zip="$PWD/$dir/Tockwell-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X -r "$zip" Tockwell)
echo "$dir/Tockwell.exe ($(stat -c %s "$dir/Tockwell.exe") bytes), $dir/$(basename "$zip")"
