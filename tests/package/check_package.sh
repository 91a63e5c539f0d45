#!/usr/bin/env bash
# Checks of the game as a desktop installs it, one part per run:
#
#   check_package.sh desktop_entry|metainfo|installed_tree|man_pages|screenshot|debian_package
#
# CTest gives the folders, the version, the application id and the programs in the
# environment (cmake/Package.cmake). Every failure is printed; the run fails if any was.
set -uo pipefail

: "${SOURCE_DIR:?}" "${BUILD_DIR:?}" "${PROJECT_VERSION:?}" "${APP_ID:?}" "${SIM:?}" "${SCREENSHOT:?}"

desktop_file=$SOURCE_DIR/resources/desktop/$APP_ID.desktop
metainfo_file=$SOURCE_DIR/resources/desktop/$APP_ID.metainfo.xml
screenshot_file=$SOURCE_DIR/resources/screenshots/two-players.png
icon_sizes=(16 22 24 32 48 64 128 256 512)
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Width and height of a PNG file, from its header.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The value of KEY in the desktop entry FILE.
desktop_value() {
    sed -n "s/^$2=//p" "$1"
}

# The text of the first element or attribute matching a sed pattern in the metainfo.
metainfo_match() {
    sed -n "s/$1/\1/p" "$metainfo_file" | head -n 1
}

check_desktop_entry() {
    desktop-file-validate "$desktop_file" || fail "desktop-file-validate rejects $desktop_file"
    [ "$(desktop_value "$desktop_file" Icon)" = "$APP_ID" ] || fail "the menu entry's icon is not $APP_ID"
    [ "$(desktop_value "$desktop_file" Exec)" = vozerore2 ] || fail "the menu entry does not start vozerore2"
    [ "$(desktop_value "$desktop_file" Categories)" = "Game;BlocksGame;" ] || fail "the categories are not Game;BlocksGame;"
    local key
    for key in 'Name\[ja\]' 'Comment\[ja\]' 'Keywords' 'Keywords\[ja\]'; do
        [ -n "$(desktop_value "$desktop_file" "$key")" ] || fail "the menu entry has no $key"
    done
}

check_metainfo() {
    appstreamcli validate --no-net "$metainfo_file" || fail "appstreamcli rejects $metainfo_file"
    [ "$(metainfo_match '.*<id>\(.*\)<\/id>.*')" = "$APP_ID" ] || fail "the component id is not $APP_ID"
    [ "$(metainfo_match '.*<launchable type="desktop-id">\(.*\)<\/launchable>.*')" = "$APP_ID.desktop" ] ||
        fail "the launchable is not $APP_ID.desktop"
    local newest
    newest=$(metainfo_match '.*<release version="\([^"]*\)".*')
    [ "$newest" = "$PROJECT_VERSION" ] || fail "the newest release is $newest, the project is $PROJECT_VERSION"
    grep -q '<content_rating type="oars-1.1"' "$metainfo_file" || fail "no OARS content rating"
}

check_installed_tree() {
    local root=$scratch/root prefix=/usr
    DESTDIR=$root cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null || {
        fail "cmake --install failed"
        return
    }
    local usr=$root$prefix share=$root$prefix/share
    local file
    for file in bin/vozerore2 bin/vozerore2-sim share/vozerore2/ORIGINAL.MID share/vozerore2/PLIMBER2.MID \
        "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
        share/man/man6/vozerore2.6.gz share/man/man6/vozerore2-sim.6.gz; do
        [ -f "$usr/$file" ] || fail "not installed: $prefix/$file"
    done
    local size icon
    for size in "${icon_sizes[@]}"; do
        icon=$share/icons/hicolor/${size}x$size/apps/$APP_ID.png
        if [ ! -f "$icon" ]; then
            fail "no ${size}px icon installed"
        elif [ "$(png_size "$icon")" != "${size}x$size" ]; then
            fail "the ${size}px icon is $(png_size "$icon")"
        fi
    done
    # The desktop entry, its description and its icons as a whole.
    appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli rejects the installed tree"
    desktop-file-validate "$share/applications/$APP_ID.desktop" || fail "the installed menu entry is invalid"
}

check_man_pages() {
    local page warnings
    for page in vozerore2.6 vozerore2-sim.6; do
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
            "$SOURCE_DIR/man/$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
        grep -q "^\.TH .* \"Vozerore! 2 $PROJECT_VERSION\"" "$SOURCE_DIR/man/$page" ||
            fail "$page does not name version $PROJECT_VERSION"
    done
    # The runner's example script runs as the page says.
    sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;p}' "$SOURCE_DIR/man/vozerore2-sim.6" >"$scratch/example.script"
    [ -s "$scratch/example.script" ] || fail "vozerore2-sim.6 has no example script"
    "$SIM" <"$scratch/example.script" >"$scratch/example.jsonl" || fail "the example script of vozerore2-sim.6 fails"
    [ "$(wc -l <"$scratch/example.jsonl")" -eq "$(grep -c '^dump$' "$scratch/example.script")" ] ||
        fail "the example script does not print one line per dump"
}

check_screenshot() {
    "$SCREENSHOT" "$scratch/shot.png" >/dev/null || {
        fail "the screenshot program failed"
        return
    }
    local taken committed stated
    taken=$(png_size "$scratch/shot.png")
    committed=$(png_size "$screenshot_file")
    stated=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' "$metainfo_file")
    [ "$taken" = "$committed" ] || fail "the window is $taken now, the committed screenshot $committed"
    [ "$stated" = "$committed" ] || fail "the metainfo says $stated, the screenshot is $committed"
}

check_debian_package() {
    cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1 || {
        cat "$scratch/cpack.log" >&2
        fail "cpack -G DEB failed"
        return
    }
    local deb
    deb=$(find "$scratch/deb" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$deb" ] || {
        fail "cpack made no .deb"
        return
    }
    [ "$(dpkg-deb -f "$deb" Package)" = vozerore2 ] || fail "the package is not called vozerore2"
    [ "$(dpkg-deb -f "$deb" Version)" = "$PROJECT_VERSION" ] || fail "the package version is not $PROJECT_VERSION"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
    local depends names need
    depends=$(dpkg-deb -f "$deb" Depends)
    # The package names alone, alternatives included, one a line.
    names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
    for need in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libstdc++6 libc6 \
        timgm6mb-soundfont fonts-ipafont-gothic fonts-liberation2; do
        grep -qFx "$need" <<<"$names" || fail "the package does not depend on $need: $depends"
    done
    local listing prefix
    listing=$(dpkg-deb -c "$deb")
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")
    for need in bin/vozerore2 bin/vozerore2-sim share/vozerore2/PLIMBER2.MID "share/applications/$APP_ID.desktop" \
        "share/metainfo/$APP_ID.metainfo.xml" "share/icons/hicolor/512x512/apps/$APP_ID.png" \
        share/man/man6/vozerore2.6.gz; do
        grep -q " \.$prefix/$need\$" <<<"$listing" || fail "the package lacks $prefix/$need"
    done
}

part=${1:-}
case "$part" in
desktop_entry | metainfo | installed_tree | man_pages | screenshot | debian_package) "check_$part" ;;
*)
    echo "usage: $0 desktop_entry|metainfo|installed_tree|man_pages|screenshot|debian_package" >&2
    exit 2
    ;;
esac
if ((failures)); then
    echo "$part: $failures failure(s)" >&2
    exit 1
fi
echo "$part: all checks passed"
