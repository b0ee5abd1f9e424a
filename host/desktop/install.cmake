# Installing the game as a desktop program (cmake --install, and the Debian
# package built from the same rules: debian/package.cmake):
#   bin/twirl-and-twinkle                      the launcher's script (games/
#                                              in the package)
#   lib/twirl-and-twinkle/dressup-launcher     the launcher: the game and its
#                                              native host in one program
#   share/twirl-and-twinkle/resources/         what the game loads
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man6
#   share/doc/twirl-and-twinkle/               the licence (the package's
#                                              copyright file and changelog)
include(GNUInstallDirs)
set(DRESSUP_APP twirl-and-twinkle)
set(DRESSUP_APP_ID org.twirltwinkle.TwirlAndTwinkle)
# The launcher is started by the script, not from the PATH: in the game's
# own folder under lib/.
set(DRESSUP_INSTALL_LIBEXEC ${CMAKE_INSTALL_LIBDIR}/${DRESSUP_APP})
set(DRESSUP_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/${DRESSUP_APP})
set(DRESSUP_INSTALL_DOC ${CMAKE_INSTALL_DATADIR}/doc/${DRESSUP_APP})

# The installed script finds everything relative to itself.
file(RELATIVE_PATH DRESSUP_BIN_TO_LIBEXEC /${CMAKE_INSTALL_BINDIR} /${DRESSUP_INSTALL_LIBEXEC})
file(RELATIVE_PATH DRESSUP_BIN_TO_SHARE /${CMAKE_INSTALL_BINDIR} /${DRESSUP_INSTALL_SHARE})
set(DRESSUP_LAUNCHER_ENV "")
# The shipped launcher's host is native: no Java host's jar beside it.
set(DRESSUP_LAUNCHER_PATHS
"launcher=\"\$here/${DRESSUP_BIN_TO_LIBEXEC}/dressup-launcher\"
jar=\"\"
resources=\"\$here/${DRESSUP_BIN_TO_SHARE}/resources\"")
configure_file(dressup.sh.in ${CMAKE_CURRENT_BINARY_DIR}/${DRESSUP_APP} @ONLY)

set(DRESSUP_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/${DRESSUP_APP} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The game's library (libdressup.so) is the Java host's, for the JNI path:
# not installed, the launcher has the game in itself.
install(TARGETS dressup_launcher RUNTIME DESTINATION ${DRESSUP_INSTALL_LIBEXEC})
install(DIRECTORY ${DRESSUP_RESOURCES}/ DESTINATION ${DRESSUP_INSTALL_SHARE}/resources)
# The desktop file is named by the game's ID, as the metainfo's launchable.
install(FILES ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon/${DRESSUP_APP}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${DRESSUP_APP}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icon/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${DRESSUP_APP}.svg)

# The manual page, compressed as man expects it (-n: no name or time stamp
# in the file, so the same page makes the same bytes).
find_program(DRESSUP_GZIP gzip REQUIRED)
set(DRESSUP_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/${DRESSUP_APP}.6)
add_custom_command(
  OUTPUT ${DRESSUP_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP}.6 ${DRESSUP_MAN_PAGE}
  COMMAND ${DRESSUP_GZIP} -9nf ${DRESSUP_MAN_PAGE}
  DEPENDS ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP}.6
  COMMENT "Compressing the manual page")
add_custom_target(manual_page ALL DEPENDS ${DRESSUP_MAN_PAGE}.gz)
install(FILES ${DRESSUP_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The screenshots the metainfo names, made by the game in its headless mode
# from screenshots.script into screenshots/ of the build folder, to be
# published where the metainfo says; made with the package, and by name
# (cmake --build BUILD --target screenshots).
file(STRINGS ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP_ID}.metainfo.xml DRESSUP_SCREENSHOT_LINES REGEX "/screenshots/[^<]*\\.png<")
set(DRESSUP_SCREENSHOTS "")
foreach(line IN LISTS DRESSUP_SCREENSHOT_LINES)
  string(REGEX REPLACE ".*/screenshots/([^<]*\\.png)<.*" "\\1" shot "${line}")
  list(APPEND DRESSUP_SCREENSHOTS ${CMAKE_BINARY_DIR}/screenshots/${shot})
endforeach()
string(REPLACE ";" "," dressup_shots_arg "${DRESSUP_SCREENSHOTS}")
add_custom_command(
  OUTPUT ${DRESSUP_SCREENSHOTS}
  COMMAND ${CMAKE_COMMAND} -DLAUNCHER=${CMAKE_BINARY_DIR}/bin/dressup -DSCRIPT=${DRESSUP_DESKTOP_DIR}/screenshots.script
          -DSHOTS=${dressup_shots_arg} -DFOLDER=${CMAKE_BINARY_DIR}/screenshots
          -P ${CMAKE_CURRENT_SOURCE_DIR}/screenshots.cmake
  DEPENDS ${DRESSUP_DESKTOP_DIR}/screenshots.script ${CMAKE_CURRENT_SOURCE_DIR}/screenshots.cmake
          dressup_launcher $<TARGET_FILE:dressup_launcher>
  COMMENT "Making the screenshots with the game's headless mode"
  VERBATIM)
if(DRESSUP_PACKAGE)
  add_custom_target(screenshots ALL DEPENDS ${DRESSUP_SCREENSHOTS})
else()
  add_custom_target(screenshots DEPENDS ${DRESSUP_SCREENSHOTS})
endif()

if(DRESSUP_PACKAGE)
  include(debian/package.cmake)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${DRESSUP_INSTALL_DOC})
endif()
