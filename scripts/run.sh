#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tockwell.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh build
scripts/build.sh
exec build/tockwell
