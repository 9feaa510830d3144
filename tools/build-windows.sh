#!/usr/bin/env bash
# Cross-builds the Windows x64 Orukan.vst3 and its Wine-run tests in build-windows/ (Release),
# with Debian's MinGW-w64. Expects tools/setup-dependencies.sh to have run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_WINDOWS_BUILD_DIR:-$here/build-windows}"
juce_dir=$(dirname "$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | head -n 1)")

"$here/tools/build-mingw-deps.sh"

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/plugin/mingw-w64-x86_64.cmake" \
    -DJUCE_DIR="$juce_dir" -DORUKAN_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --parallel "${ORUKAN_BUILD_JOBS:-$(nproc)}"

echo
echo "Built: $build_dir/plugin/Orukan_artefacts/Release/VST3/Orukan.vst3"
