# Install rules and the Debian package. Programs go to bin, their defaults (Portiva.ini, the
# language files, the help) to share/portiva, from where an installed program fills the user's
# data folder at its first start; the desktop entry, icon and AppStream metadata to their
# freedesktop folders.
include(GNUInstallDirs)

set(PORTIVA_ID com.zezovud.Portiva)
set(PORTIVA_MAINTAINER "Équipe Portiva <paquets@portiva.zezovud.fr>"
    CACHE STRING "Maintainer field of the Debian package")

install(TARGETS portiva portiva-prog portiva-progsim portiva-base
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The defaults sit at ../share/portiva from the programs: start-up looks for them there.
install(FILES ${PORTIVA_APP_DIR}/Portiva.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/portiva)
install(DIRECTORY ${PORTIVA_APP_DIR}/Lang ${PORTIVA_APP_DIR}/Aide
    DESTINATION ${CMAKE_INSTALL_DATADIR}/portiva)

set(paquet ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${paquet}/${PORTIVA_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${paquet}/${PORTIVA_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${paquet}/${PORTIVA_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB pages_manuel ${paquet}/man/*.1)
foreach(page IN LISTS pages_manuel)
    get_filename_component(nom ${page} NAME)
    set(compressee ${CMAKE_BINARY_DIR}/man/${nom}.gz)
    add_custom_command(OUTPUT ${compressee}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND gzip -9nc ${page} > ${compressee}
        DEPENDS ${page} VERBATIM)
    list(APPEND pages_compressees ${compressee})
endforeach()
# Debian keeps the changelog compressed, without a time stamp in the gzip header.
set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${paquet}/changelog > ${changelog}
    DEPENDS ${paquet}/changelog VERBATIM)
add_custom_target(portiva_documents ALL DEPENDS ${changelog} ${pages_compressees})
install(FILES ${pages_compressees} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${paquet}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/portiva)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME portiva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ZezoVud)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "access control of residential sites and their keys")
# CPack puts the summary on the first line and indents each line of this text by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Portiva keeps the access-control set-up of small residential sites
(residences, their doors and central units, apartments, authorisations)
and programs the residents' keys through a key programmer on a serial
port.

The package also holds portiva-prog (the programmer from the command
line), portiva-progsim (an emulated programmer on a pseudo-terminal, to
try the program without one) and portiva-base (creates or updates the
database).")
set(CPACK_DEBIAN_PACKAGE_NAME portiva)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PORTIVA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; the plugins Qt loads at run time (the
# SQLite driver, the window-system plugins) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
# The driver of a database on a PostgreSQL server (section Base of Portiva.ini).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
# pg_dump and pg_restore, which back up and restore a database on a server.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
