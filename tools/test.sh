#!/usr/bin/env bash
# Builds everything (installing dependencies when missing) and runs every test: unit tests of the
# engine and processor, host tests that load the built Orukan.vst3 bundle, and editor tests on a
# virtual X display. Exits non-zero when any test fails.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_BUILD_DIR:-$here/build}"

"$here/tools/build.sh"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
