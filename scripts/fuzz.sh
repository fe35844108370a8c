#!/usr/bin/env bash
# Installs what is missing (clang and libFuzzer included), builds the fuzz
# targets with clang and runs one:
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
# Targets: the qor_add_fuzz_target lines of fuzz/CMakeLists.txt. The corpus
# a run grows stays in build-fuzz/fuzz-corpus/<target>/ and the next run of
# the target goes on from it, the seeds of fuzz/corpus/ read again each
# time. New crashes land in fuzz/artifacts/.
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
seeds="$root/fuzz/corpus/${target#fuzz_}"
corpus="$build/fuzz-corpus/${target#fuzz_}"
mkdir -p "$seeds" "$corpus" "$root/fuzz/artifacts"
# Crash traces name functions and lines only through the symbolizer.
if symbolizer="$(command -v llvm-symbolizer)"; then
  export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"
fi
# libjpeg loaded later by Qt's JPEG plugin trips the leak checker's walk of
# thread-local storage at exit; loaded first, it does not.
preload=""
for lib in /usr/lib/*-linux-gnu/libjpeg.so.62; do [ -e "$lib" ] && preload="$lib"; done
# New inputs go to the first folder only.
LD_PRELOAD="$preload" QT_QPA_PLATFORM=offscreen "$build/bin/$target" "$corpus" "$seeds" -max_total_time="$seconds" \
  -artifact_prefix="$root/fuzz/artifacts/" -print_final_stats=1 "$@"
