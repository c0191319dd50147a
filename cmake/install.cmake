# What `make install` puts on a desktop, and the Debian package made of the
# same files: the programs, the menu entry, the icon, the man pages, the
# user's guide and the copyright file.
include(GNUInstallDirs)

set(pela_programs)
foreach(program pela pela-headless pela-cel)
    if(TARGET ${program})
        list(APPEND pela_programs ${program})
    endif()
endforeach()
install(TARGETS ${pela_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/doc/pela.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/doc/icon/pela-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME pela.png)
endforeach()

# Man pages are installed compressed, as Debian keeps them.
file(GLOB man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/man/*.1)
set(pela_man_pages)
foreach(source IN LISTS man_sources)
    get_filename_component(page ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                       COMMAND gzip -9nc ${source} > ${compressed}
                       DEPENDS ${source} VERBATIM)
    list(APPEND pela_man_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${pela_man_pages})
install(FILES ${pela_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licences, in Debian's machine-readable form (the package's
# /usr/share/doc/pela/copyright): MIT for the program, the font's own.
install(FILES ${CMAKE_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/screenshots/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc/screenshots
        FILES_MATCHING PATTERN "*.png")

# The installed programs, menu entry, icon and man pages, tried from a DESTDIR.
add_test(NAME install.destdir
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_program.sh
                 ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})

# The scripts that draw the README's screenshots and the icon still run.
add_test(NAME doc.pictures
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/doc_pictures.sh
                 $<TARGET_FILE:pela-headless> ${CMAKE_SOURCE_DIR})

# `make deb`: a Debian package whose dependencies dpkg-shlibdeps finds from
# the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pela)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "PELA developers <pela@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "16-colour paint program for KiSS/GS paper-doll cels")
set(CPACK_PACKAGE_DESCRIPTION
    "PELA is a mouse-driven paint program for the parts of KiSS paper dolls.
You draw on a 640 x 400 screen in 16 colours with seven tools, save a
rectangle of it as a KiSS/GS cel and the ten palette groups as a palette
file, and load both back. pela-headless runs the same program from a
script, for tests and pictures made by script.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
