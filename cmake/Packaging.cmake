# SPDX-License-Identifier: GPL-3.0-or-later
# CPack: a Debian package of the programs, from the install rules in Install.cmake.
#   cmake --build build && cpack -G DEB --config build/CPackConfig.cmake -B build/package
set(CPACK_PACKAGE_NAME ctcss-coder)
set(CPACK_PACKAGE_VENDOR "ctcss-coder developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data-update program of the CTCSS - DTMF coder")
# Debian wants the lines of the long description under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Takes repeater data files of four kinds (VHF .vhf, UHF .uhf, RH and\n"
    "X band .rhx, DV, SSTV and ATV .dvs) and writes them into the CTCSS - DTMF\n"
    "coder over a serial line at 19200 baud, 8N1. Comes with the window\n"
    "(ctcss-coder), a command-line upload for scripts (ctcss-upload) and a\n"
    "simulated coder on a pseudo-terminal for trying it out without the device\n"
    "(ctcss-coder-sim).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "${CTCSS_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CTCSS_PACKAGE_MAINTAINER}")
# The libraries the programs link, found by dpkg-shlibdeps (dpkg-dev), libc among them; the
# list below adds what no program links but the window needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt keeps binary compatibility forward only: the package needs at least the Qt it was built
# against. The platform plugins are a package of their own and the window cannot start
# without them; the fonts are those the window's designed fonts map to. Qt's own texts (the
# file dialog, the buttons of message boxes) follow the system's language through Qt's
# translations.
set(qt_minimum "${Qt6Core_VERSION_MAJOR}.${Qt6Core_VERSION_MINOR}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= ${qt_minimum})"
    "libqt6gui6 (>= ${qt_minimum})"
    "libqt6widgets6 (>= ${qt_minimum})"
    "libqt6serialport6 (>= ${qt_minimum})"
    "qt6-qpa-plugins"
    "qt6-translations-l10n"
    "fonts-liberation"
    "fonts-dejavu-core")
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
