#!/usr/bin/env bash
# Installs the dependencies (when missing), then configures and builds Orukan.vst3, the tests and
# the benchmarks in build/ (Release).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_BUILD_DIR:-$here/build}"

"$here/tools/setup-dependencies.sh"

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "${ORUKAN_BUILD_JOBS:-$(nproc)}"

echo
echo "Built: $build_dir/plugin/Orukan_artefacts/Release/VST3/Orukan.vst3"
