#!/usr/bin/env bash
# Builds the web version into build-web/ with Debian's emscripten:
#   1. libxmp and zlib for the web, each from its Debian source package as Debian ships it
#      (apt-get source), into build-web/deps, with its licence beside the library;
#   2. the page (build-web/site: serve it with `python3 -m http.server` in that folder) and the
#      headless runner for Node (build-web/greytide-virtual.js), from the project's sources.
# Needs emscripten, dpkg-dev and a deb-src entry for the source packages (./setup.sh web sets
# them up), the default assets and icon made by the native greytide-assets (its `assets`
# target) and the native greytide-syncs, which tells where the scenes start (the page's seek
# bar): web/build.sh [ASSET_DIR [ICON [SYNC_TOOL]]], by default build/assets, build/greytide.png
# and build/greytide-syncs.
set -euo pipefail
cd "$(dirname "$0")/.."
assets=$(realpath "${1:-build/assets}")
icon=$(realpath "${2:-build/greytide.png}")
syncs=$(realpath "${3:-build/greytide-syncs}")
out=$PWD/build-web
deps=$out/deps
# Node.js as installed here does not look in Debian's module folder, where emscripten's
# optimiser finds its parser (acorn).
export NODE_PATH=/usr/share/nodejs

# fetch_source PACKAGE: the unpacked Debian source of PACKAGE in $deps/src; prints its folder.
fetch_source() {
    local package=$1 folder
    mkdir -p "$deps/src"
    folder=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
    if [ -z "$folder" ]; then
        (cd "$deps/src" && apt-get source -q "$package" >&2)
        folder=$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
    fi
    echo "$folder"
}

if [ ! -f "$deps/lib/libxmp.a" ]; then
    src=$(fetch_source libxmp)
    (cd "$src" &&
     emconfigure ./configure -q --host=wasm32-unknown-emscripten --disable-shared --enable-static \
         CFLAGS=-O2 >/dev/null &&
     emmake make -j "$(nproc)" >/dev/null)
    install -D -m 644 "$src/include/xmp.h" "$deps/include/xmp.h"
    install -D -m 644 "$src/docs/COPYING.LIB" "$deps/share/libxmp/COPYING.LIB"
    install -D -m 644 "$src/lib/libxmp.a" "$deps/lib/libxmp.a"
fi
if [ ! -f "$deps/lib/libz.a" ]; then
    src=$(fetch_source zlib)
    (cd "$src" && CFLAGS=-O2 emconfigure ./configure --static >/dev/null &&
     emmake make -j "$(nproc)" libz.a >/dev/null)
    install -D -m 644 -t "$deps/include" "$src/zlib.h" "$src/zconf.h"
    install -D -m 644 "$src/LICENSE" "$deps/share/zlib/LICENSE"
    install -D -m 644 "$src/libz.a" "$deps/lib/libz.a"
fi

emcmake cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DGREYTIDE_WEB_DEPS="$deps" \
    -DGREYTIDE_WEB_ASSETS="$assets" -DGREYTIDE_WEB_ICON="$icon" -DGREYTIDE_WEB_SYNCS="$syncs" \
    >/dev/null
cmake --build "$out" -j "$(nproc)"
