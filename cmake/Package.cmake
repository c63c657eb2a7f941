# The Debian package, quillmere_VERSION_ARCH.deb, made by CPack from what `cmake --install`
# installs, placed under /usr (`./setup.sh package`, or `cpack --config build/CPackConfig.cmake`).
# Included from the top-level CMakeLists.txt after the programs, the documents and the desktop
# files, whose install rules make up the package.
include(GNUInstallDirs)

set(QUILLMERE_PACKAGE_MAINTAINER "Quillmere developers <developers@quillmere.org>"
    CACHE STRING "Maintainer named by the Debian package: Name <address>")

string(SUBSTRING "${QUILLMERE_RELEASE_DATE}" 0 4 QUILLMERE_RELEASE_YEAR)
# The changelog's date in the form Debian's tools read; `date` knows the day of the week.
execute_process(COMMAND date --utc --rfc-email --date "${QUILLMERE_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE QUILLMERE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

set(QUILLMERE_PACKAGE_FOLDER ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/package/copyright.in ${QUILLMERE_PACKAGE_FOLDER}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/package/changelog.in ${QUILLMERE_PACKAGE_FOLDER}/changelog @ONLY)
# The licence beside the guide, for every installation.
install(FILES ${QUILLMERE_PACKAGE_FOLDER}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmere)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "The Quillmere developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUILLMERE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy the music on an iPod back to the computer")
set(CPACK_PACKAGE_DESCRIPTION [[
Quillmere finds the iPods attached to the computer, reads the music
database of the one chosen and lists its songs in a sortable table, with
album, artist and file-type panes and a search field. The songs marked
are copied into a folder of the user's choice, named after their titles
or sorted into artist and album folders, with the iPod's playlists beside
them. The iPod itself is only read, never changed.
.
The command-line companion, quillmere-cli, lists and copies without a
window.]])
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

# Installed with DESTDIR under the prefix /usr, so that what the install writes from the prefix
# (the desktop entry's Exec line) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian keeps manual pages and changelogs compressed; a plain install leaves them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)
set(CPACK_QUILLMERE_CHANGELOG ${QUILLMERE_PACKAGE_FOLDER}/changelog)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies as the binaries need them, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(QUILLMERE_HOME_PAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLMERE_HOME_PAGE}")
endif()

include(CPack)
