#!/usr/bin/env bash
# Refreshes the README's pictures from the screenshots the end-to-end popup tests
# leave in the build folder (run scripts/test.sh, or those tests, first).
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-build}/screenshots
for f in main_window.png popup.png; do
    [ -f "$shots/$f" ] || { echo "missing $shots/$f: run the end-to-end tests first" >&2; exit 1; }
done
# Scaled down and stripped of time stamps, so an unchanged picture gives unchanged bytes.
shrink() { convert "$1" -resize "$2" -strip -define png:exclude-chunks=date,time "$3"; }
shrink "$shots/main_window.png" 720x docs/screenshot-main.png
shrink "$shots/popup.png" 720x docs/screenshot-popup.png
ls -l docs/screenshot-main.png docs/screenshot-popup.png
