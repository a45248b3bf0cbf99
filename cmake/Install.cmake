# Install rules: the three programs, the desktop entry, the icon in the hicolor theme and the
# manual pages. Included at the end of the top CMakeLists.txt, after every program's target
# exists; a program that is not built on this platform (the simulator needs POSIX
# pseudo-terminals) is left out of the install and the package.
include(GNUInstallDirs)

foreach(program ctcss-coder ctcss-upload ctcss-coder-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/res/ctcss-coder.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
    if(NOT TARGET ${program})
      continue()
    endif()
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
  if(CTCSS_GZIP)
    add_custom_target(ctcss_man_pages ALL DEPENDS ${man_pages})
  endif()
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
