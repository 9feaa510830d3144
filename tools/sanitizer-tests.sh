#!/usr/bin/env bash
# Runs the tests again under the sanitizers, each build in its own folder with its own instrumented
# compile of JUCE:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the unit tests, the real-time and
#                stress tests, and the host tests that load the (instrumented) Orukan.vst3 bundle;
#   build-tsan/  ThreadSanitizer: the tests whose threads meet (the analysis stream, parameters,
#                programs and state changed from another thread, the editor opened and closed
#                while audio runs);
#   build-fuzz/  the saved-state fuzzer for ORUKAN_FUZZ_SECONDS seconds (default 60), see fuzz.sh.
# Exits non-zero when any of them fails or any sanitizer reports.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ORUKAN_BUILD_JOBS:-$(nproc)}"
suppressions="$here/tools/sanitizers"
status=0

# Debug information names the checkout's folder, so ccache keys such compiles by the folder too,
# and a fresh clone elsewhere would rebuild all of JUCE three times; with the folder mapped to "."
# it does not.
debug_prefix_map="-fdebug-prefix-map=$here=."

configure() {
    local dir="$1" flags="$2"
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags $debug_prefix_map" -DCMAKE_CXX_FLAGS="$flags $debug_prefix_map" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
        -DORUKAN_BUILD_BENCHMARKS=OFF >/dev/null
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)"
asan_dir="$here/build-asan"
configure "$asan_dir" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build "$asan_dir" --parallel "$jobs"
(cd "$asan_dir" &&
    ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
        ctest --output-on-failure --parallel "$(nproc)" --timeout 900) || status=$?

echo "== ThreadSanitizer (build-tsan)"
tsan_dir="$here/build-tsan"
configure "$tsan_dir" "-fsanitize=thread"
cmake --build "$tsan_dir" --target orukan_unit_tests --parallel "$jobs"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=7:suppressions=$suppressions/tsan.supp:${TSAN_OPTIONS:-}" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$tsan_dir/tests/orukan_unit_tests" \
    --gtest_filter='AnalysisStream.*:ProcessorAnalysisStream.*:ProcessorState.*:ProcessorThreads.*' || status=$?

echo "== Saved-state fuzzer (build-fuzz)"
"$here/tools/fuzz.sh" || status=$?

exit $status
