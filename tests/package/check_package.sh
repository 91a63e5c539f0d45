#!/usr/bin/env bash
# Checks of the game as a desktop installs it, one part per run:
#
#   check_package.sh desktop_entry|metainfo|mime_type|installed_tree|man_pages|screenshot|debian_package
#
# CTest gives the folders, the version, the application id and the programs in the
# environment (cmake/Package.cmake). Every failure is printed; the run fails if any was.
set -uo pipefail

: "${SOURCE_DIR:?}" "${BUILD_DIR:?}" "${PROJECT_VERSION:?}" "${APP_ID:?}" "${SIM:?}" "${SCREENSHOT:?}"

desktop_file=$SOURCE_DIR/resources/desktop/$APP_ID.desktop
metainfo_file=$SOURCE_DIR/resources/desktop/$APP_ID.metainfo.xml
mime_file=$SOURCE_DIR/resources/desktop/$APP_ID.xml
replay_type=application/x-vozerore2-replay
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
    [ "$(desktop_value "$desktop_file" Exec)" = "vozerore2 %f" ] || fail "the menu entry does not start vozerore2 [FILE]"
    [ "$(desktop_value "$desktop_file" MimeType)" = "$replay_type;" ] || fail "the menu entry does not open $replay_type"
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
    [ "$(metainfo_match '.*<mediatype>\(.*\)<\/mediatype>.*')" = "$replay_type" ] || fail "the metainfo does not provide $replay_type"
}

# A string constant of formats/ReplayHeader.h, by its name.
replay_constant() {
    sed -n "s/.* $1 = \"\(.*\)\";.*/\1/p" "$SOURCE_DIR/formats/ReplayHeader.h"
}

# The file type of replays: the XML is well formed, names the replays as the game writes
# them, builds into a MIME database without a warning, and that database tells a replay
# from other text files by its name and by its first line.
check_mime_type() {
    xmllint --noout "$mime_file" || fail "xmllint rejects $mime_file"
    [ "$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_file")" = "$replay_type" ] ||
        fail "$mime_file does not define $replay_type"
    local extension prefix
    extension=$(replay_constant kReplayExtension)
    prefix=$(replay_constant kReplayFormatPrefix)
    [ -n "$extension" ] && [ -n "$prefix" ] || fail "formats/ReplayHeader.h names no replay extension or format line"
    grep -qF "<glob pattern=\"*$extension\"/>" "$mime_file" || fail "the glob is not *$extension"
    grep -qF "<match type=\"string\" offset=\"0\" value=\"$prefix\"/>" "$mime_file" ||
        fail "the magic is not \"$prefix\" at offset 0"

    # A database of the freedesktop types and ours alone, in a tree that only these
    # commands look in.
    local share=$scratch/mime-tree messages
    local look_here=(env GIO_USE_VFS=local XDG_DATA_HOME="$scratch/no-home" XDG_DATA_DIRS="$share")
    mkdir -p "$share/mime/packages"
    cp /usr/share/mime/packages/freedesktop.org.xml "$mime_file" "$share/mime/packages/"
    messages=$("${look_here[@]}" update-mime-database "$share/mime" 2>&1) || fail "update-mime-database failed: $messages"
    [ -z "$messages" ] || fail "update-mime-database warns: $messages"
    grep -qFx "$replay_type text/plain" "$share/mime/subclasses" || fail "$replay_type is not a kind of text/plain"

    # name, first line, the type a desktop sees
    local cases=(
        "match$extension|${prefix}1|$replay_type"
        "match-without-extension|${prefix}1|$replay_type"
        "newer-format|${prefix}2|$replay_type"
        "notes|# vozerore2 notes|text/plain"
        "notes.txt|${prefix}1|text/plain"
    )
    local entry name first expected seen
    mkdir -p "$scratch/mime-files"
    for entry in "${cases[@]}"; do
        IFS='|' read -r name first expected <<<"$entry"
        printf '%s\nboot\nstart\ntick 10\ndump\n' "$first" >"$scratch/mime-files/$name"
        seen=$("${look_here[@]}" gio info -a standard::content-type "$scratch/mime-files/$name" |
            sed -n 's/^ *standard::content-type: //p')
        [ "$seen" = "$expected" ] || fail "$name starting \"$first\" is seen as '$seen', not $expected"
    done
}

check_installed_tree() {
    local root=$scratch/root prefix=/usr
    DESTDIR=$root cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null || {
        fail "cmake --install failed"
        return
    }
    local usr=$root$prefix share=$root$prefix/share
    local file
    for file in games/vozerore2 games/vozerore2-sim games/vozerore2-lobby share/vozerore2/ORIGINAL.MID share/vozerore2/PLIMBER2.MID \
        "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" "share/mime/packages/$APP_ID.xml" \
        share/man/man6/vozerore2.6.gz share/man/man6/vozerore2-sim.6.gz share/man/man6/vozerore2-lobby.6.gz \
        lib/systemd/system/vozerore2-lobby.service share/doc/vozerore2/copyright share/doc/vozerore2/changelog.gz; do
        [ -f "$usr/$file" ] || fail "not installed: $prefix/$file"
    done
    [ ! -e "$usr/bin" ] || fail "programs installed in $prefix/bin as well: $(ls "$usr/bin")"
    # The installed menu entry starts the installed game by its path, wherever the
    # install put it.
    local exec
    exec=$(desktop_value "$share/applications/$APP_ID.desktop" Exec)
    [ "$exec" = "$prefix/games/vozerore2 %f" ] || fail "the installed menu entry runs '$exec'"
    grep -qx "ExecStart=$prefix/games/vozerore2-lobby --port 24718" "$usr/lib/systemd/system/vozerore2-lobby.service" ||
        fail "the installed lobby unit does not start $prefix/games/vozerore2-lobby"
    local other=$scratch/other-root
    DESTDIR=$other cmake --install "$BUILD_DIR" --prefix /opt/vz >/dev/null || fail "cmake --install to /opt/vz failed"
    exec=$(desktop_value "$other/opt/vz/share/applications/$APP_ID.desktop" Exec)
    [ "$exec" = "/opt/vz/games/vozerore2 %f" ] || fail "installed under /opt/vz, the menu entry runs '$exec'"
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
    for page in vozerore2.6 vozerore2-sim.6 vozerore2-lobby.6; do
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

# The informational lintian tags the package keeps on purpose (README, "A Debian
# package"); any other tag, and every error and warning, fails the check.
accepted_lintian_info=(
    # The lobby's systemd unit comes without a System V init script: on a machine
    # without systemd the lobby is started by hand (one command, see its manual page).
    package-supports-alternative-init-but-no-init.d-script
)

# Whether an ELF program has the hardening of a Debian build: position independent,
# read-only relocations bound at start, the stack protector and fortified calls.
check_hardening() {
    local program=$1 name
    name=$(basename "$program")
    local header dynamic segments symbols
    header=$(readelf -h "$program") || {
        fail "$name is not an ELF program"
        return
    }
    dynamic=$(readelf -d "$program")
    segments=$(readelf -lW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position independent (PIE)"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$name has no RELRO segment"
    grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$name is not bound at start (-z now)"
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$name calls no fortified functions"
}

check_debian_package() {
    # The package as the README makes it, from a build for the prefix /usr. A build
    # for another prefix (the test build) is packaged under /usr all the same: the
    # same files in the same places, only its programs look for the music under the
    # prefix they were built for.
    local prefix cpack_options=()
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD_DIR/CMakeCache.txt")
    [ "$prefix" = /usr ] || cpack_options=(-D CPACK_PACKAGING_INSTALL_PREFIX=/usr)
    cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$scratch/deb" "${cpack_options[@]}" >"$scratch/cpack.log" 2>&1 || {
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
        timgm6mb-soundfont fonts-ipafont-gothic fonts-liberation2 qt6-translations-l10n; do
        grep -qFx "$need" <<<"$names" || fail "the package does not depend on $need: $depends"
    done
    local listing
    listing=$(dpkg-deb -c "$deb")
    for need in games/vozerore2 games/vozerore2-sim games/vozerore2-lobby lib/systemd/system/vozerore2-lobby.service \
        share/man/man6/vozerore2-lobby.6.gz share/vozerore2/PLIMBER2.MID "share/applications/$APP_ID.desktop" \
        "share/metainfo/$APP_ID.metainfo.xml" "share/icons/hicolor/512x512/apps/$APP_ID.png" \
        "share/mime/packages/$APP_ID.xml" share/man/man6/vozerore2.6.gz \
        share/doc/vozerore2/copyright share/doc/vozerore2/changelog.gz; do
        grep -q " \./usr/$need\$" <<<"$listing" || fail "the package lacks /usr/$need"
    done
    ! grep -q ' \./usr/bin/' <<<"$listing" || fail "the package has programs in /usr/bin"

    local root=$scratch/deb-root
    dpkg-deb -x "$deb" "$root"
    [ "$(desktop_value "$root/usr/share/applications/$APP_ID.desktop" Exec)" = "/usr/games/vozerore2 %f" ] ||
        fail "the package's menu entry does not start /usr/games/vozerore2"
    # The changelog names this version, and the copyright file is machine-readable.
    local changelog_version
    changelog_version=$(zcat "$root/usr/share/doc/vozerore2/changelog.gz" | dpkg-parsechangelog -l - -S Version)
    [ "$changelog_version" = "$PROJECT_VERSION" ] || fail "the changelog's newest entry is $changelog_version"
    local copyright=$root/usr/share/doc/vozerore2/copyright
    head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file does not start with the machine-readable format line"
    [ "$(grep -c '^Files:' "$copyright")" -ge 1 ] &&
        [ "$(grep -c '^Files:' "$copyright")" = "$(grep -c '^Copyright:' "$copyright")" ] &&
        [ "$(grep -c '^Files:' "$copyright")" = "$(grep -c '^License:' "$copyright")" ] ||
        fail "each Files paragraph of the copyright file needs a Copyright and a License"
    local program
    for program in vozerore2 vozerore2-sim vozerore2-lobby; do
        check_hardening "$root/usr/games/$program"
    done

    # Debian's own checker: no error, no warning, no informational tag but those kept
    # on purpose.
    local report line kind tag
    report=$(lintian --fail-on none --display-info --tag-display-limit 0 "$deb" 2>"$scratch/lintian.err") || {
        cat "$scratch/lintian.err" >&2
        fail "lintian could not check the package"
        return
    }
    while IFS= read -r line; do
        [[ $line =~ ^([EWI]):\ [^:]+:\ ([^ ]+) ]] || continue
        kind=${BASH_REMATCH[1]} tag=${BASH_REMATCH[2]}
        if [ "$kind" != I ] || ! printf '%s\n' "${accepted_lintian_info[@]}" | grep -qFx "$tag"; then
            fail "lintian: $line"
        fi
    done <<<"$report"
}

part=${1:-}
case "$part" in
desktop_entry | metainfo | mime_type | installed_tree | man_pages | screenshot | debian_package) "check_$part" ;;
*)
    echo "usage: $0 desktop_entry|metainfo|mime_type|installed_tree|man_pages|screenshot|debian_package" >&2
    exit 2
    ;;
esac
if ((failures)); then
    echo "$part: $failures failure(s)" >&2
    exit 1
fi
echo "$part: all checks passed"
