#!/usr/bin/env bash
# The core and widget tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the worker-to-UI hand-over under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCKWELL_SANITIZE=address,undefined \
    -DTOCKWELL_WERROR=ON >/dev/null
cmake --build build-asan -j"${BUILD_JOBS:-$(nproc)}"
# Qt's own allocations at exit are not ours to chase.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/ctest.sh build-asan asan --timeout 600 -E '^e2e\.|StoreCrash'

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCKWELL_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"${BUILD_JOBS:-$(nproc)}" --target ui_post_tests
TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/tests/support/tsan.supp \
    scripts/ctest.sh build-tsan tsan -R '^UiPost\.' --repeat until-fail:3
