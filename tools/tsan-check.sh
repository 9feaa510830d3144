#!/usr/bin/env bash
# Builds the unit tests with ThreadSanitizer in build-tsan/ and runs the tests that exercise the
# processor's cross-thread paths (the analysis stream read by the editor while audio is written).
# Not part of the regular test run: it needs its own instrumented build of JUCE.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build-tsan"
flags=-fsanitize=thread

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORUKAN_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags"
cmake --build "$build_dir" --target orukan_unit_tests --parallel "$(nproc)"

TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
    "$build_dir/tests/orukan_unit_tests" --gtest_filter='AnalysisStream.*:ProcessorAnalysisStream.*:ProcessorState.*'
