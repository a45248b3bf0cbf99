# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules: the three programs, the sample data files, the desktop entry, the AppStream
# metadata, the icon in the hicolor theme, the manual pages, the user's guide and the
# copyright file. Included at the end of the top CMakeLists.txt of the Linux build, after
# every program's target exists (the Windows build returns before it and has an installer of
# its own, win32/installer).
include(GNUInstallDirs)

# The project's home, where software centres find its screenshots (docs/*.png under
# https://HOST/docs/). The default is a placeholder; set the real host when it has one. The
# AppStream ID is the host reversed, so keep it once the program has been published.
set(CTCSS_PROJECT_HOST "ctcss-coder.example.org" CACHE STRING
    "Host name of the project's home page, for the AppStream metadata")
if(CTCSS_PROJECT_HOST STREQUAL "ctcss-coder.example.org")
  message(NOTICE "CTCSS_PROJECT_HOST is the placeholder \"ctcss-coder.example.org\": the "
          "AppStream metadata of this build points software centres at screenshots there. "
          "Set -DCTCSS_PROJECT_HOST=<host> for a package that is given to users.")
endif()

# The Debian package's maintainer, name and address, as Debian's Maintainer field needs them.
set(CTCSS_PACKAGE_MAINTAINER "ctcss-coder developers <ctcss-coder@example.org>" CACHE STRING
    "Maintainer of the Debian package: \"Name <address>\"")
if(UNIX AND CTCSS_PACKAGE_MAINTAINER MATCHES "@example\\.org>$")
  message(NOTICE "CTCSS_PACKAGE_MAINTAINER is the placeholder \"${CTCSS_PACKAGE_MAINTAINER}\": "
          "the Debian package names it as its maintainer. "
          "Set -DCTCSS_PACKAGE_MAINTAINER=\"Name <address>\" for a package that is given to users.")
endif()

install(TARGETS ctcss-coder ctcss-upload ctcss-coder-sim
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Made-up data files to try the program with; --demo opens its dialog in their folder
# (qt/ui/demo_window.cpp finds it as ../share/ctcss-coder/samples from the program).
install(FILES ${CTCSS_SAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/ctcss-coder/samples)

if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/res/ctcss-coder.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # AppStream: named after its ID, beside the desktop entry it launches.
  string(REPLACE "." ";" host_labels "${CTCSS_PROJECT_HOST}")
  list(REVERSE host_labels)
  string(JOIN "." CTCSS_APPSTREAM_ID ${host_labels})
  string(REPLACE "-" "_" CTCSS_APPSTREAM_ID "${CTCSS_APPSTREAM_ID}")
  set(metainfo ${PROJECT_BINARY_DIR}/metainfo/${CTCSS_APPSTREAM_ID}.metainfo.xml)
  configure_file(${PROJECT_SOURCE_DIR}/res/ctcss-coder.metainfo.xml ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The theme looks the icon up by size; the same picture at each size it is drawn at.
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ctcss-coder.png)
  endforeach()

  # The pages carry the project's version, filled in here. Debian wants them compressed, with
  # no time stamp in the gzip header (-n) so that the package is reproducible; where gzip is
  # missing they go in as plain roff.
  find_program(CTCSS_GZIP gzip)
  set(man_pages)
  foreach(program ctcss-coder ctcss-upload ctcss-coder-sim)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${page} @ONLY)
    if(CTCSS_GZIP)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CTCSS_GZIP} -9 -n -c ${page} > ${page}.gz
        DEPENDS ${page}
        COMMENT "Compressing the manual page of ${program}")
      list(APPEND man_pages ${page}.gz)
    else()
      list(APPEND man_pages ${page})
    endif()
  endforeach()
  # The window's own page in Hungarian as well, for man under a Hungarian locale.
  set(page ${PROJECT_BINARY_DIR}/man/hu/ctcss-coder.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/ctcss-coder.hu.1 ${page} @ONLY)
  if(CTCSS_GZIP)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CTCSS_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the Hungarian manual page of ctcss-coder")
    set(hungarian_page ${page}.gz)
  else()
    set(hungarian_page ${page})
  endif()
  if(CTCSS_GZIP)
    add_custom_target(ctcss_man_pages ALL DEPENDS ${man_pages} ${hungarian_page})
  endif()
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${hungarian_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/hu/man1)

  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/using.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian's form of the licence notice; the full text is in /usr/share/common-licenses.
  install(FILES ${PROJECT_SOURCE_DIR}/res/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The package's changelog, in Debian's form and compressed as Debian wants it.
  configure_file(${PROJECT_SOURCE_DIR}/res/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
  if(CTCSS_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
      COMMAND ${CTCSS_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/doc/changelog >
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
      DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
      COMMENT "Compressing the changelog")
    add_custom_target(ctcss_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES ${PROJECT_BINARY_DIR}/doc/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_SOURCE_DIR}/docs/using.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Hungarian user's guide and the pictures it shows (CTCSS_GUIDE_FILES), beside each
# other in the doc folder.
install(FILES ${CTCSS_GUIDE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
