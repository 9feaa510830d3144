#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test Orukan.
# Idempotent and non-interactive: packages already present are left alone, and
# the npm font packages are installed from the committed lockfile.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    # toolchain and build
    build-essential cmake ninja-build pkg-config ccache
    # JUCE 7 with its CMake config, juceaide and the VST3 SDK headers
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
    # tests and benchmarks (googletest also brings the sources the Windows build compiles)
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # the Windows x64 cross build, its static image libraries (built from Debian's sources) and Wine
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev wine wine64
    # the sanitizer builds and the saved-state fuzzer: clang with its libFuzzer and sanitizer
    # runtimes, and the symbolizer for readable reports
    clang libclang-rt-14-dev llvm
    # editor tests under a virtual display
    xvfb xauth libxtst-dev fontconfig-config fonts-dejavu-core
    # the artwork generator (tools/artwork), for regenerating the committed images
    python3-numpy python3-pil
    # the segment display typeface
    fonts-dseg
    # the npm client for the Barlow typefaces
    nodejs npm
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# npm may come from outside Debian's packages on some images; only ask apt for it when absent.
if command -v npm >/dev/null 2>&1; then
    filtered=()
    for p in "${missing[@]}"; do
        [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p")
    done
    missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Barlow typefaces, pinned by package.json and package-lock.json.
if [[ ! -f "$here/node_modules/.package-lock.json" ]] || ! cmp -s "$here/package-lock.json" "$here/node_modules/.orukan-lock"; then
    (cd "$here" && npm ci --no-audit --no-fund --ignore-scripts)
    cp "$here/package-lock.json" "$here/node_modules/.orukan-lock"
fi
