#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (its own compile of JUCE, instrumented), then fuzzes for ORUKAN_FUZZ_SECONDS seconds
# (default 60) starting from the committed seed corpus in tests/fuzz/corpus/. Exits non-zero on a
# crash, a sanitizer report or a broken state check; the failing input is left in
# build-fuzz/artifacts/.
#   tools/fuzz.sh                      build and fuzz
#   tools/fuzz.sh --regenerate-corpus  build and rewrite tests/fuzz/corpus/ from the corpus program
# Extra libFuzzer options can be given in ORUKAN_FUZZ_OPTIONS (for example "-jobs=4 -workers=4").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${ORUKAN_FUZZ_SECONDS:-60}"
jobs="${ORUKAN_BUILD_JOBS:-$(nproc)}"

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
ignorelist="$here/tests/fuzz/coverage-ignorelist.txt"
flags+=" -fsanitize-coverage-ignorelist=$ignorelist"

# ccache keys a compile by its command line, in which the ignorelist stands as an absolute path of
# this checkout, and never reads the file: a clone in another folder would miss the cache, and an
# edited ignorelist would hit a stale entry. It leaves the option out of the key and hashes the
# file's contents instead. Debug information names the checkout's folder too, so that is mapped to
# "." (see sanitizer-tests.sh).
flags+=" -fdebug-prefix-map=$here=."
export CCACHE_IGNOREOPTIONS="-fsanitize-coverage-ignorelist=*${CCACHE_IGNOREOPTIONS:+ $CCACHE_IGNOREOPTIONS}"
export CCACHE_EXTRAFILES="$ignorelist${CCACHE_EXTRAFILES:+:$CCACHE_EXTRAFILES}"

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DORUKAN_BUILD_FUZZERS=ON -DORUKAN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target orukan_state_fuzzer orukan_state_corpus --parallel "$jobs"

if [[ "${1:-}" == --regenerate-corpus ]]; then
    rm -rf "$here/tests/fuzz/corpus"
    "$build_dir/tests/orukan_state_corpus" "$here/tests/fuzz/corpus"
    exit 0
fi

work="$build_dir/corpus"
artifacts="$build_dir/artifacts"
mkdir -p "$work" "$artifacts"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# New inputs go into the work folder; the committed corpus is only read.
# shellcheck disable=SC2086
"$build_dir/tests/orukan_state_fuzzer" "$work" "$here/tests/fuzz/corpus" \
    -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 ${ORUKAN_FUZZ_OPTIONS:-}
