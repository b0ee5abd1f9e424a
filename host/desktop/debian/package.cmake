# The Debian package, from the install rules (install.cmake) of a build made
# with DRESSUP_PACKAGE: tools/package.sh (./play --package) configures that
# build, makes it and runs cpack and lintian.
set(DRESSUP_MAINTAINER "Twirl & Twinkle developers <developers@twirltwinkle.org>")
set(DRESSUP_HOMEPAGE "https://twirltwinkle.org/")
set(DRESSUP_DEBIAN_REVISION 1)
set(DRESSUP_DEBIAN_VERSION ${PROJECT_VERSION}-${DRESSUP_DEBIAN_REVISION})
set(DRESSUP_DEBIAN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/debian)

# The changelog's newest entry and the metainfo's newest release are this
# version: a release that forgets either stops here, not in a reviewer's hands.
file(STRINGS ${DRESSUP_DEBIAN_DIR}/changelog dressup_changelog_top LIMIT_COUNT 1)
if(NOT dressup_changelog_top MATCHES "^${DRESSUP_APP} \\(${DRESSUP_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog begins with '${dressup_changelog_top}': "
                      "its newest entry must be ${DRESSUP_APP} (${DRESSUP_DEBIAN_VERSION})")
endif()
file(STRINGS ${DRESSUP_DESKTOP_DIR}/${DRESSUP_APP_ID}.metainfo.xml dressup_newest_release REGEX "<release " LIMIT_COUNT 1)
if(NOT dressup_newest_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "the metainfo's newest release is '${dressup_newest_release}': it must be ${PROJECT_VERSION}")
endif()

# The copyright file in Debian's machine-readable form, with the licence
# texts from LICENSE (each under its "== name ==" line there), indented and
# with " ." for an empty line as the form wants.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE dressup_licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
function(dressup_licence_text out heading next)
  string(FIND "${dressup_licence}" "== ${heading} ==\n" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "LICENSE has no '== ${heading} ==' line")
  endif()
  string(LENGTH "== ${heading} ==\n" skip)
  math(EXPR from "${from} + ${skip}")
  string(SUBSTRING "${dressup_licence}" ${from} -1 text)
  if(next)
    string(FIND "${text}" "== ${next} ==\n" to)
    string(SUBSTRING "${text}" 0 ${to} text)
  endif()
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}") # runs of empty lines
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
dressup_licence_text(DRESSUP_MIT_TEXT "MIT licence" "Creative Commons Attribution 4.0 International")
dressup_licence_text(DRESSUP_CC_BY_TEXT "Creative Commons Attribution 4.0 International" "")
configure_file(${DRESSUP_DEBIAN_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)

# The changelog, compressed as Debian keeps it.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${DRESSUP_DEBIAN_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
  COMMAND ${DRESSUP_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${DRESSUP_DEBIAN_DIR}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${DRESSUP_INSTALL_DOC})

install(FILES ${DRESSUP_DEBIAN_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${DRESSUP_APP})

# Beside the symbols (cpack strips those), what Debian's own packaging takes
# out of its programs: the compilers' notes in .comment.
install(CODE "
  foreach(file [[${DRESSUP_INSTALL_LIBEXEC}/dressup-launcher]])
    execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --remove-section=.comment \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DRESSUP_APP})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DRESSUP_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "The Twirl & Twinkle developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DRESSUP_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DRESSUP_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dress-up game for young children")
set(CPACK_PACKAGE_DESCRIPTION
"Pick one of three friends, then dress her up: every tap on one of ten
wardrobe buttons puts the next hair style, dress, coat, top, skirt, cap,
necklace, earrings, bag or pair of shoes on her with a sparkle and a sound.
Finish the look, take a photo and keep it in your pictures folder.
.
Web pages open only after a grown-up answers a sum, and the game asks
before it closes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What it runs on comes from its programs' libraries (SDL2 and its image and
# mixer libraries, libpng, ...): the host is native, no Java runtime. Opening
# a page or a picture and the notification are xdg-open's and notify-send's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libnotify-bin")
set(CPACK_STRIP_FILES ON)
# Files and folders as a package's are: root's, read-only for others.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
