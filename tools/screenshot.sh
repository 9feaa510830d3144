#!/usr/bin/env bash
# Screenshots of the editor as a host shows it, read back from the window system of a virtual
# display while pink noise plays through the plug-in.
#
#   tools/screenshot.sh              docs/orukan.png: 1280 x 720 with pink noise of a fixed seed (the README's picture)
#   tools/screenshot.sh --all        build/screenshots/: 960 x 540, 1280 x 720 and 1920 x 1080, bypass off and on
#
# Expects a build in build/ (tools/build.sh), or ORUKAN_BUILD_DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_BUILD_DIR:-$here/build}"
program="$build_dir/tests/orukan_screenshot"

cmake --build "$build_dir" --target orukan_screenshot >/dev/null

shoot() {
    xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@" 2> >(grep -v "^X error" >&2)
}

if [[ "${1:-}" == "--all" ]]; then
    mkdir -p "$build_dir/screenshots"
    for size in 960x540 1280x720 1920x1080; do
        shoot "$build_dir/screenshots/orukan-$size.png" "${size%x*}" "${size#*x}"
        shoot "$build_dir/screenshots/orukan-$size-bypass.png" "${size%x*}" "${size#*x}" bypass
    done
else
    mkdir -p "$here/docs"
    shoot "$here/docs/orukan.png" 1280 720
fi
