#!/usr/bin/env bash
# Installs what is missing (clang and libFuzzer included), builds the fuzz
# targets with clang and runs one:
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
# Targets: the qor_add_fuzz_target lines of fuzz/CMakeLists.txt. New crashes
# land in fuzz/artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?target, for example fuzz_rvf}"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))
"$root/scripts/install-deps.sh" --fuzz
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF -DQOR_BUILD_FUZZERS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target "$target"
corpus="$root/fuzz/corpus/${target#fuzz_}"
mkdir -p "$corpus" "$root/fuzz/artifacts"
work="$(mktemp -d)"
cp -r "$corpus/." "$work/" 2>/dev/null || true
# libjpeg loaded later by Qt's JPEG plugin trips the leak checker's walk of
# thread-local storage at exit; loaded first, it does not.
preload=""
for lib in /usr/lib/*-linux-gnu/libjpeg.so.62; do [ -e "$lib" ] && preload="$lib"; done
LD_PRELOAD="$preload" QT_QPA_PLATFORM=offscreen "$build/bin/$target" "$work" -max_total_time="$seconds" \
  -artifact_prefix="$root/fuzz/artifacts/" -print_final_stats=1 "$@"
