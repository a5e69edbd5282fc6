# shellcheck shell=bash
# Sourced by scripts/test-windows.sh and scripts/test-windows-program.sh: the packages
# a run needs, and the Wine prefix made for it and removed after.

# Installs those of the given Debian packages that are not installed yet.
install_missing() {
    local missing=() p sudo=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# A fresh prefix in WINEPREFIX, initialised. Only a prefix made here is ever removed
# (never one the caller's environment named).
RUN_WINE_PREFIX=""
make_wine_prefix() { # name
    RUN_WINE_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    export WINEPREFIX=$RUN_WINE_PREFIX
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
    wineserver -w
}

remove_wine_prefix() {
    [ -n "$RUN_WINE_PREFIX" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$RUN_WINE_PREFIX"
    RUN_WINE_PREFIX=""
}
