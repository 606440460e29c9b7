#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, then plays the presentation or runs the tests.
#   ./setup.sh play    install packages, build, make the default assets, play in a window
#   ./setup.sh test    install packages, build (plain and with sanitizers), run every test, build
#                      the Debian package and try it installed, fuzz each file reader briefly,
#                      run the real machine's tests under ThreadSanitizer, build the web version
#                      and check it against the native one
#   ./setup.sh web     install packages, build the web version: the page in build-web/site
# Packages are installed with apt-get, through sudo when not run as root. Playing needs only a
# compiler, CMake, SDL2, libxmp, xxHash and zlib; the tests add GoogleTest, Google Benchmark and tools.
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-play}

packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev libxxhash-dev zlib1g-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool openbox
               imagemagick sox clang clang-format libclang-rt-14-dev libopenmpt-dev ffmpeg file man-db
               desktop-file-utils lintian)
# The web build: emscripten, and dpkg-dev to unpack Debian's source packages of the libraries
# built for the web (web/build.sh).
web_packages=(emscripten dpkg-dev)
# The page's tests: the three browser engines (web/test/engines.mjs; WebKitGTK's MiniBrowser runs
# under Xvfb, from test_packages).
browser_packages=(chromium firefox-esr webkit2gtk-driver)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# apt-get source needs the archive's source index: adds a deb-src entry for Debian 12's main
# archive when there is none.
enable_source_packages() {
    grep -q '^Package: libxmp' < <(apt-cache showsrc libxmp 2>/dev/null) && return 0
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        as_root tee /etc/apt/sources.list.d/greytide-sources.sources >/dev/null
    as_root apt-get update -q
}

# A compiler cache, where one is installed, makes a build of sources it has seen quick, in any
# clone of the repository (paths taken relative to the clone).
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi

build() {  # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

build_targets() {  # build_targets DIR "cmake options" targets...
    local dir=$1 options=$2; shift 2
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" $options >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target "$@"
}

case "$what" in
play)
    install_packages "${packages[@]}"
    build build -DBUILD_TESTING=OFF
    cd build/assets && exec ../greytide
    ;;
test)
    # Every include points down the layers of ARCHITECTURE.md.
    tests/layers/check.sh
    install_packages "${packages[@]}" "${test_packages[@]}"
    # Every C++ source laid out as .clang-format says (tests/format/check.sh --fix rewrites).
    tests/format/check.sh
    build build -DBUILD_TESTING=ON
    (cd build && ctest --output-on-failure -j "$(nproc)")
    # The Debian package: without an error by Debian's own checker; installed, played from its
    # assets' folder, then removed.
    (cd build && rm -f greytide_*.deb && cpack -G DEB >/dev/null)
    lintian --fail-on error build/greytide_*.deb
    tests/package/try_installed.sh build/greytide_*.deb
    # AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer under every test.
    build build-asan -DGREYTIDE_SANITIZE=ON
    (cd build-asan && ctest --output-on-failure -j "$(nproc)")
    # Each fuzz harness for GREYTIDE_FUZZ_SECONDS (45 s) under ASan and UBSan, built with clang.
    build_targets build-fuzz "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DGREYTIDE_FUZZ=ON" fuzz_all
    (cd build-fuzz && ctest --output-on-failure -j "$(nproc)" -L fuzz)
    # The real machine's threads (SDL's audio callback, the window, the preparation's second
    # thread) under ThreadSanitizer: the machine and music tests, and the whole real program
    # with SDL's dummy drivers, the runner's frame queue and the recorder's queue to their
    # second threads (the queue alone, and a whole MP4 recording through it). The
    # virtual-machine tables are single-threaded: not again here.
    build_targets build-tsan -DGREYTIDE_TSAN=ON test_sdl test_music test_reliability test_headless \
        test_capture greytide-capture
    (export SDL_AUDIODRIVER=dummy TSAN_OPTIONS="suppressions=$PWD/tests/reliability/tsan.supp"
     cd build-tsan &&
     ctest --output-on-failure -j "$(nproc)" -L 'sdl|music|reliability' -E 'KeyBreak|BrokenFiles' &&
     ctest --output-on-failure -R 'FrameQueue|CaptureQueue|Mp4PicturesAreTheShowsFrames')
    # The web version: the Node runner against the native one (the default assets and the
    # native runner come from the plain build), the page in headless Chromium, Firefox ESR and
    # WebKitGTK.
    install_packages "${web_packages[@]}" "${browser_packages[@]}"
    enable_source_packages
    web/build.sh build/assets
    web/test.sh
    ;;
web)
    install_packages "${packages[@]}" "${web_packages[@]}"
    enable_source_packages
    build_targets build -DBUILD_TESTING=OFF assets
    web/build.sh build/assets
    echo "The page is in build-web/site: serve it with (cd build-web/site && python3 -m http.server)"
    ;;
*)
    echo "usage: ./setup.sh play|test|web" >&2
    exit 2
    ;;
esac
