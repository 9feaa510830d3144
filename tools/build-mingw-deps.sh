#!/usr/bin/env bash
# Builds the static libpng and libjpeg that JUCE's image decoding needs on Windows, for the MinGW-w64
# cross build, from Debian's own source packages (Debian's JUCE has its bundled copies removed).
# Installs into .deps/mingw64; does nothing when they are already there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$here/.deps"
prefix="$deps/mingw64"
toolchain="$here/plugin/mingw-w64-x86_64.cmake"
stamp="$prefix/.orukan-deps-1"

[[ -f "$stamp" ]] && exit 0

rm -rf "$deps/src" "$deps/apt" "$prefix"
mkdir -p "$deps/src" "$deps/apt/lists/partial" "$prefix"

# A private source list, so the machine's own apt configuration is left alone.
sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$deps/apt/sources.sources"
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$deps/apt" -o "Dir::State::Lists=$deps/apt/lists")
apt-get "${apt_opts[@]}" update -qq

# Fetches and unpacks the newest version of a source package the mirror actually serves.
fetch_source() {
    local package=$1 version
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V); do
        if (cd "$deps/src" && apt-get "${apt_opts[@]}" source -qq --download-only "$package=$version" >/dev/null 2>&1); then
            local dsc
            dsc=$(ls "$deps/src/${package}_${version#*:}.dsc")
            # apt has checked every file against the archive's signed index; the uploader's own
            # signature on the .dsc cannot be checked without their key, which dpkg-source notes.
            (cd "$deps/src" && dpkg-source -q -x "$dsc" "$package" 2>&1 | grep -v '^gpgv:' >&2 || true)
            [[ -d "$deps/src/$package" ]]
            return 0
        fi
    done
    echo "cannot fetch the source of $package" >&2
    return 1
}

fetch_source libjpeg-turbo
fetch_source libpng1.6

cmake -S "$deps/src/libjpeg-turbo" -B "$deps/src/build-jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF -Wno-dev >/dev/null
cmake --build "$deps/src/build-jpeg" --target install >/dev/null
# JUCE reads libjpeg's internals, and MinGW's headers already define boolean, which would make the
# Windows jconfig.h skip the typedef JUCE relies on.
cp "$deps/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* always: JUCE declares it inside its own namespace */|' "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* always' "$prefix/include/jconfig.h"

cmake -S "$deps/src/libpng1.6" -B "$deps/src/build-png" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -Wno-dev >/dev/null
cmake --build "$deps/src/build-png" --target install >/dev/null

touch "$stamp"
