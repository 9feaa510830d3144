#!/usr/bin/env bash
# Builds everything (installing dependencies when missing) and runs every test: unit tests of the
# engine and processor, host tests that load the built Orukan.vst3 bundle, and editor tests on a
# virtual X display; then the same for the Windows x64 build under Wine (set ORUKAN_SKIP_WINDOWS=1
# to leave that out); then the tests again under AddressSanitizer, UndefinedBehaviorSanitizer and
# ThreadSanitizer and a minute of fuzzing of the saved state (tools/sanitizer-tests.sh; set
# ORUKAN_SKIP_SANITIZERS=1 to leave that out). Exits non-zero when any test fails.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_BUILD_DIR:-$here/build}"

"$here/tools/build.sh"

status=0
(cd "$build_dir" && xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600) || status=$?

# The real target: the Windows x64 bundle, cross-built and tested in a Windows host under Wine.
# Skipped only when asked for explicitly.
if [[ "${ORUKAN_SKIP_WINDOWS:-0}" == 1 ]]; then
    echo "Windows build and tests skipped (ORUKAN_SKIP_WINDOWS=1)."
else
    "$here/tools/build-windows.sh"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$here/tools/test-windows.sh" || status=$?
fi

# The same tests with the sanitizers, each in its own build folder, and the saved-state fuzzer.
if [[ "${ORUKAN_SKIP_SANITIZERS:-0}" == 1 ]]; then
    echo "Sanitizer builds and fuzzing skipped (ORUKAN_SKIP_SANITIZERS=1)."
else
    "$here/tools/sanitizer-tests.sh" || status=$?
fi

exit $status
