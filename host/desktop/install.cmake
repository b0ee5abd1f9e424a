# Installing the game as a desktop program (cmake --install, and the Debian
# package built from the same rules with cpack):
#   bin/twirl-and-twinkle                      the launcher's script
#   lib/twirl-and-twinkle/dressup-launcher     the native launcher
#   lib/twirl-and-twinkle/jni/libdressup.so    the game's native library
#   share/twirl-and-twinkle/                   the host's jar and resources/
#   share/applications, share/icons/hicolor, share/metainfo
include(GNUInstallDirs)
set(DRESSUP_APP twirl-and-twinkle)
set(DRESSUP_APP_ID org.twirltwinkle.TwirlAndTwinkle)
# The library is the launcher's alone (it finds it through its run path), or
# a Java host's that loads it from its own folder: kept out of the linker's
# folders (lib/ or one below it), so nothing runs ldconfig for it.
set(DRESSUP_INSTALL_LIBEXEC ${CMAKE_INSTALL_LIBDIR}/${DRESSUP_APP})
set(DRESSUP_INSTALL_LIB ${DRESSUP_INSTALL_LIBEXEC}/jni)
set(DRESSUP_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/${DRESSUP_APP})

# The installed script finds everything relative to itself; the native
# launcher finds the game's library through its run path.
file(RELATIVE_PATH DRESSUP_BIN_TO_LIBEXEC /${CMAKE_INSTALL_BINDIR} /${DRESSUP_INSTALL_LIBEXEC})
file(RELATIVE_PATH DRESSUP_BIN_TO_SHARE /${CMAKE_INSTALL_BINDIR} /${DRESSUP_INSTALL_SHARE})
file(RELATIVE_PATH DRESSUP_LIBEXEC_TO_LIB /${DRESSUP_INSTALL_LIBEXEC} /${DRESSUP_INSTALL_LIB})
set(DRESSUP_LAUNCHER_ENV "")
set(DRESSUP_LAUNCHER_PATHS
"launcher=\"\$here/${DRESSUP_BIN_TO_LIBEXEC}/dressup-launcher\"
jar=\"\$here/${DRESSUP_BIN_TO_SHARE}/${DRESSUP_APP}.jar\"
resources=\"\$here/${DRESSUP_BIN_TO_SHARE}/resources\"")
configure_file(dressup.sh.in ${CMAKE_CURRENT_BINARY_DIR}/${DRESSUP_APP} @ONLY)

set(DRESSUP_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/${DRESSUP_APP} DESTINATION ${CMAKE_INSTALL_BINDIR})
set_target_properties(dressup_launcher PROPERTIES INSTALL_RPATH "$ORIGIN/${DRESSUP_LIBEXEC_TO_LIB}")
install(TARGETS dressup_launcher RUNTIME DESTINATION ${DRESSUP_INSTALL_LIBEXEC})
if(TARGET dressup)
  install(TARGETS dressup LIBRARY DESTINATION ${DRESSUP_INSTALL_LIB})
endif()
install(FILES ${DRESSUP_HOST_JAR} DESTINATION ${DRESSUP_INSTALL_SHARE} RENAME ${DRESSUP_APP}.jar)
install(DIRECTORY ${DRESSUP_RESOURCES}/ DESTINATION ${DRESSUP_INSTALL_SHARE}/resources)
install(FILES ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon/${DRESSUP_APP}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${DRESSUP_APP}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icon/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${DRESSUP_APP}.svg)

# The Debian package: cpack -G DEB in the build folder (or ./play --package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DRESSUP_APP})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Twirl & Twinkle")
set(CPACK_PACKAGE_CONTACT "Twirl & Twinkle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dress-up game for young children")
set(CPACK_PACKAGE_DESCRIPTION
"Pick one of three friends, then dress her up: every tap on a wardrobe
button puts the next dress, top, skirt, hair style, cap, bag, necklace,
earrings, shoes or make-up on her with a sparkle and a sound. Finish the
look, take a photo and keep it in your pictures folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the SDL2 libraries, from the native library
# The parental gate and the leave question are Swing dialogs: a full (not
# headless) Java runtime. The native launcher loads its libjvm (JAVA_HOME,
# the build's JDK, or the one of java on the PATH).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "default-jre (>= 2:1.17) | java17-runtime")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libnotify-bin")
set(CPACK_STRIP_FILES ON)
include(CPack)
