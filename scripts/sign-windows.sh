#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (osslsigncode), as
# scripts/build-windows.sh does for Tockwell.exe when given a certificate.
#   TOCKWELL_SIGN_CERT       the code-signing certificate (PEM or DER, with its chain)
#   TOCKWELL_SIGN_KEY        its private key (PEM or DER)
#   TOCKWELL_SIGN_PASS_FILE  a file holding the key's password (optional)
#   TOCKWELL_SIGN_TIMESTAMP  a time-stamp server's address (optional): the signature
#                            then stays valid after the certificate expires
#   TOCKWELL_SIGN_NAME       the description shown by Windows (default "Tockwell")
# Usage: scripts/sign-windows.sh FILE.exe
set -euo pipefail
exe=${1:?usage: sign-windows.sh FILE.exe}
: "${TOCKWELL_SIGN_CERT:?set TOCKWELL_SIGN_CERT to the code-signing certificate}"
: "${TOCKWELL_SIGN_KEY:?set TOCKWELL_SIGN_KEY to its private key}"
command -v osslsigncode >/dev/null || {
    echo "osslsigncode is missing (Debian: apt-get install osslsigncode)" >&2
    exit 1
}
args=(sign -certs "$TOCKWELL_SIGN_CERT" -key "$TOCKWELL_SIGN_KEY" -n "${TOCKWELL_SIGN_NAME:-Tockwell}" -h sha256)
[ -n "${TOCKWELL_SIGN_PASS_FILE:-}" ] && args+=(-readpass "$TOCKWELL_SIGN_PASS_FILE")
[ -n "${TOCKWELL_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$TOCKWELL_SIGN_TIMESTAMP")
signed="$exe.signing"
rm -f "$signed"
osslsigncode "${args[@]}" -in "$exe" -out "$signed" >/dev/null
mv -f "$signed" "$exe"
