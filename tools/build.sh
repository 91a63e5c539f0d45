#!/usr/bin/env bash
# Sets up a Debian 12 machine for Vozerore! 2 (installs the missing packages with
# apt-get), builds the game, then runs every test or starts the game.
#
#   tools/build.sh test   build, run all tests, then build and run every test once
#                         more under AddressSanitizer and UndefinedBehaviorSanitizer
#   tools/build.sh play   build and start the game
#
# Safe to run again: it installs only what is missing and rebuilds only what changed.
set -euo pipefail

mode=${1:-test}
case "$mode" in
test | play) ;;
*)
    echo "usage: $0 test|play" >&2
    exit 2
    ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

packages=(
    cmake make g++ pkg-config
    qt6-base-dev libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libxxhash-dev libenet-dev
    libsodium-dev libminiupnpc-dev libnatpmp-dev miniupnpd-nftables nftables iproute2
    timgm6mb-soundfont fonts-ipafont-gothic fonts-liberation2
    libgtest-dev libbenchmark-dev
    desktop-file-utils appstream man-db dpkg-dev file lintian
    libxml2-utils shared-mime-info libglib2.0-bin
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null; then
        as_root=(sudo)
    else
        echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
        exit 1
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

if [ "$mode" = play ]; then
    exec ./build/vozerore2
fi

# Every test runs headless.
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
(cd build && ctest --output-on-failure -j "$jobs")

# Every test of our code once more (the checks of the desktop and package files, label
# "files", ran above), built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# tree of its own (-O1 with line tables keeps the build short and the reports readable; the
# benchmarks are left to the tree above). Any report fails the run: memory errors, undefined
# behaviour, and leaks, except the few inside system libraries named in tools/lsan.supp.
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOZERORE_CORE_ONLY=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -D_GLIBCXX_ASSERTIONS" -DVOZERORE_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize &&
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
        LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --output-on-failure -j "$jobs" --label-exclude files)

echo "All tests passed."
