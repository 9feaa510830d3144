#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the cross-built JUCE host loads the Windows
# Orukan.vst3 as a DAW on Windows would. Call inside a virtual display (xvfb-run), since the
# editor test opens a window; every Wine step of the run shares that display.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ORUKAN_WINDOWS_BUILD_DIR:-$here/build-windows}"

# A Wine prefix of the build's own, created once before the tests start side by side.
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot --init >/dev/null 2>&1
fi
# A server left running by an interrupted run would keep the wait below from ending.
wineserver -k 2>/dev/null || true
wineserver -w

# One wineserver for the whole run: tests start side by side, and Wine processes that each start
# their own server at the same moment can race and fail to launch. It ends with the script.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit 0 >/dev/null 2>&1 || true

status=0
(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300) || status=$?
exit $status
