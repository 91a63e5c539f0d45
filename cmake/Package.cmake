# The game on a desktop: the menu entry, the software-centre description, the icons,
# the file type of replays, the manual pages, the copyright file and the changelog; the
# screenshot program; the checks of these files; and the Debian package that
# `cpack -G DEB` builds from what `cmake --install` installs.

set(VOZERORE_APP_ID example.vozerore.Vozerore2)
set(VOZERORE_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)

# The menu entry, the description for software centres and the icons, all named by the
# application id (the window carries it too, as its desktop file name). The installed
# menu entry starts the game by its full installed path (the prefix is the one given
# at install time), since games/ is not on every session's PATH.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(_program_dir "${CMAKE_INSTALL_BINDIR}")
else()
  set(_program_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
set(_installed_entry ${CMAKE_CURRENT_BINARY_DIR}/desktop/${VOZERORE_APP_ID}.desktop)
install(CODE "
  file(READ \"${VOZERORE_DESKTOP_DIR}/${VOZERORE_APP_ID}.desktop\" _entry)
  string(REPLACE \"\nExec=vozerore2 \" \"\nExec=${_program_dir}/vozerore2 \" _entry \"\${_entry}\")
  file(WRITE \"${_installed_entry}\" \"\${_entry}\")
  file(INSTALL \"${_installed_entry}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")
install(FILES ${VOZERORE_DESKTOP_DIR}/${VOZERORE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# Replay files (*.vzreplay) as a file type of their own, opened by the menu entry; Debian's
# shared-mime-info rebuilds its database when a package adds a file here.
install(FILES ${VOZERORE_DESKTOP_DIR}/${VOZERORE_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# A stripped install (the package, `cmake --install --strip`) also drops what Debian's
# own strip step drops from programs: the compilers' names (.comment) and .note.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(_program vozerore2 vozerore2-sim vozerore2-lobby)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}${_program_dir}/\${_program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")

# The manual pages, compressed as Debian keeps them.
set(VOZERORE_MAN_PAGES vozerore2.6 vozerore2-sim.6 vozerore2-lobby.6)
set(_compressed_pages "")
foreach(_page IN LISTS VOZERORE_MAN_PAGES)
  set(_copy ${CMAKE_CURRENT_BINARY_DIR}/man/${_page})
  add_custom_command(OUTPUT ${_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${_page} ${_copy}
    COMMAND gzip -9nf ${_copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}
    VERBATIM)
  list(APPEND _compressed_pages ${_copy}.gz)
endforeach()
add_custom_target(vozerore_man_pages ALL DEPENDS ${_compressed_pages})
install(FILES ${_compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The lobby's systemd unit (not enabled by the package), starting the installed
# program by its path, where systemd looks for the units of packages.
set(_installed_unit ${CMAKE_CURRENT_BINARY_DIR}/systemd/vozerore2-lobby.service)
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/resources/package/vozerore2-lobby.service\" _unit)
  string(REPLACE \"ExecStart=/usr/games/\" \"ExecStart=${_program_dir}/\" _unit \"\${_unit}\")
  file(WRITE \"${_installed_unit}\" \"\${_unit}\")
  file(INSTALL \"${_installed_unit}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
")

# The package's copyright (machine-readable) and changelog, where Debian keeps them. The
# version is native (no Debian revision), so the changelog is changelog.gz.
set(VOZERORE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vozerore2)
set(VOZERORE_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/resources/package)
set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
add_custom_command(OUTPUT ${_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${VOZERORE_PACKAGE_DIR}/changelog ${_changelog}
  COMMAND gzip -9nf ${_changelog}
  DEPENDS ${VOZERORE_PACKAGE_DIR}/changelog
  VERBATIM)
add_custom_target(vozerore_changelog ALL DEPENDS ${_changelog}.gz)
install(FILES ${VOZERORE_PACKAGE_DIR}/copyright ${_changelog}.gz DESTINATION ${VOZERORE_DOC_DIR})

# The picture the software centres show, taken from the real window (not installed).
add_executable(vozerore2-screenshot tools/screenshot/ScreenshotMain.cpp)
target_link_libraries(vozerore2-screenshot PRIVATE vozerore_window)

# The desktop files pass the freedesktop and AppStream validators, the replay file type
# builds into a MIME database that recognises replays, everything installs where a
# desktop looks for it, and the manual pages read cleanly.
set(_check ${PROJECT_SOURCE_DIR}/tests/package/check_package.sh)
set(_check_environment
  "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "BUILD_DIR=${CMAKE_BINARY_DIR}"
  "PROJECT_VERSION=${PROJECT_VERSION}"
  "APP_ID=${VOZERORE_APP_ID}"
  "SIM=$<TARGET_FILE:vozerore2-sim>"
  "SCREENSHOT=$<TARGET_FILE:vozerore2-screenshot>")
foreach(_part IN ITEMS desktop_entry metainfo mime_type installed_tree man_pages screenshot debian_package)
  add_test(NAME package_${_part} COMMAND bash ${_check} ${_part})
  set_tests_properties(package_${_part} PROPERTIES ENVIRONMENT "${_check_environment}")
endforeach()
# Both install the build tree into folders of their own; one at a time.
set_tests_properties(package_installed_tree package_debian_package PROPERTIES RESOURCE_LOCK build_install)
# These check files, not our code: the sanitizer pass of the test command leaves them out
# (label "files"); the screenshot program runs there too.
set_tests_properties(package_desktop_entry package_metainfo package_mime_type package_installed_tree package_man_pages
  package_debian_package PROPERTIES LABELS files)

# `cpack -G DEB`: a Debian 12 package. The libraries come from dpkg-shlibdeps (Qt's X11
# plugin comes with libqt6gui6); the soundfont and the fonts the game loads at run time
# are named here. The package installs under the prefix the build was configured with,
# which is also where the game looks for its music: configure with
# -DCMAKE_INSTALL_PREFIX=/usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vozerore2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VU Vevovaru")
set(CPACK_PACKAGE_CONTACT "VU Vevovaru <vozerore2@vozerore.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vozerore.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-pair puzzle game for one or two players")
# The long description as Debian shows it: lines of at most 80 characters.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pairs of animal characters fall into a well of seven columns by ten rows;"
  "move, turn and drop them so that equal characters meet and vanish. Erasures"
  "chain, score, and in a two-player match send nuisance cells to the opponent."
  "Every so many erased cells a 16-ton weight crushes a column."
  ""
  "One player climbs levels, with a high-score table per rule set; two players"
  "share one keyboard or use joysticks. Every match is saved as a replay to watch"
  "again at up to four times the speed; vozerore2-sim plays a replay or any other"
  "match script without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "timgm6mb-soundfont | sf3-soundfont-gm | sf2-soundfont-gm, fonts-ipafont-gothic, fonts-liberation2, qt6-translations-l10n")
include(CPack)
