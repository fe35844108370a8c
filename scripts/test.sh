#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; fails on any failure.
#   scripts/test.sh              the plain build in build/ (or $QOR_BUILD_DIR)
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer
#                                in build-asan/ (or $QOR_BUILD_DIR-asan)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QOR_BUILD_DIR:-$root/build}"
cmake_args=()
case "${1:-}" in
  "") ;;
  --sanitize)
    build="$build-asan"
    cmake_args=(-DQOR_SANITIZE=ON -DQOR_BUILD_BENCHMARKS=OFF)
    export QOR_BUILD_TYPE="${QOR_BUILD_TYPE:-RelWithDebInfo}"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
QOR_BUILD_DIR="$build" "$root/scripts/build.sh" "${cmake_args[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
