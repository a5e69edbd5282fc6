#!/usr/bin/env bash
# Refreshes the README's pictures from the screenshots the end-to-end tests leave
# in the build folder (run scripts/test.sh, or e2e.test_screens and e2e.test_popup,
# first).
# Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
shots=${1:-build}/screenshots
pages=(alarms calendar notes form settings)
need=()
for p in "${pages[@]}"; do need+=("page_$p.png"); done
for f in popup.png "${need[@]}"; do
    [ -f "$shots/$f" ] || { echo "missing $shots/$f: run the end-to-end tests first" >&2; exit 1; }
done
# Scaled down and stripped of time stamps, so an unchanged picture gives unchanged bytes.
shrink() { convert "$1" -resize "$2" -strip -define png:exclude-chunks=date,time "$3"; }
for p in "${pages[@]}"; do
    shrink "$shots/page_$p.png" 720x "docs/screenshot-$p.png"
done
shrink "$shots/popup.png" 720x docs/screenshot-popup.png
ls -l docs/screenshot-*.png
