# Install rules and the Debian package (CPack) for Linux: the two programs in bin, the shipped
# resources as the package folder's "app_resources", the demo corpus, the desktop entry, the icons
# and the AppStream metainfo in the standard places below the prefix.
#
# Only a packaged build installs: a development build reads its resources from this source tree and
# writes its logs into it, which an installed copy must not do. Configure with
#   -DZIZEZIR_PACKAGED=ON -DZIZEZIR_PACKAGE_DIR=../share/zizezir
# (scripts/package does), then `cmake --install <build> --prefix /usr` or `cpack -G DEB`.
include(GNUInstallDirs)

# The application id names the desktop entry, the icons and the metainfo. It is the Wayland app id that
# Qt gives the running window when the program names no desktop file: the organisation domain
# reversed, then the executable's name; so the shell matches the window with its menu entry and icon.
set(ZIZEZIR_APP_ID "org.rivuded.zizezir")
set(ZIZEZIR_LINUX_DIR "${PROJECT_SOURCE_DIR}/packaging/linux")

if(NOT ZIZEZIR_PACKAGED)
    install(CODE "message(FATAL_ERROR \"This is a development build, which reads its resources from \
${PROJECT_SOURCE_DIR}; configure with -DZIZEZIR_PACKAGED=ON -DZIZEZIR_PACKAGE_DIR=../share/zizezir to install.\")")
    return()
endif()

if(WIN32 OR APPLE)
    message(WARNING "The install rules describe a Linux installation; nothing is installed on this system.")
    return()
endif()

# The package folder, as the program finds it: ZIZEZIR_PACKAGE_DIR relative to the folder of the
# installed executable. It must land inside the prefix, or the package would write outside it.
if(ZIZEZIR_PACKAGE_DIR STREQUAL "")
    message(FATAL_ERROR "A packaged Linux build needs ZIZEZIR_PACKAGE_DIR, e.g. ../share/zizezir: "
                        "resources do not belong in ${CMAKE_INSTALL_BINDIR}.")
endif()
cmake_path(SET ZIZEZIR_INSTALL_PACKAGE_DIR NORMALIZE "${CMAKE_INSTALL_BINDIR}/${ZIZEZIR_PACKAGE_DIR}")
if(ZIZEZIR_INSTALL_PACKAGE_DIR STREQUAL "" OR ZIZEZIR_INSTALL_PACKAGE_DIR MATCHES "^(\\.\\.(/|$)|/)")
    message(FATAL_ERROR "ZIZEZIR_PACKAGE_DIR '${ZIZEZIR_PACKAGE_DIR}' leads outside the install prefix "
                        "(from ${CMAKE_INSTALL_BINDIR} it names '${ZIZEZIR_INSTALL_PACKAGE_DIR}').")
endif()
string(REGEX REPLACE "/$" "" ZIZEZIR_INSTALL_PACKAGE_DIR "${ZIZEZIR_INSTALL_PACKAGE_DIR}")

foreach(program zizezir zizezir-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    endif()
endforeach()

# The resources that seed the per-user folder: the help documents only. A development run's logs
# and cache folder, which lie beside them in to_include/, are no part of the package.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/to_include/help"
        DESTINATION "${ZIZEZIR_INSTALL_PACKAGE_DIR}/app_resources")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/"
        DESTINATION "${ZIZEZIR_INSTALL_PACKAGE_DIR}/examples")

install(FILES "${ZIZEZIR_LINUX_DIR}/${ZIZEZIR_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ZIZEZIR_LINUX_DIR}/${ZIZEZIR_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The PNGs are rendered from the SVG by scripts/make_desktop_icons and committed.
file(GLOB ZIZEZIR_ICON_SIZES LIST_DIRECTORIES true RELATIVE "${ZIZEZIR_LINUX_DIR}/icons"
     "${ZIZEZIR_LINUX_DIR}/icons/*x*")
foreach(size ${ZIZEZIR_ICON_SIZES})
    install(FILES "${ZIZEZIR_LINUX_DIR}/icons/${size}/${ZIZEZIR_APP_ID}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/app/resources/icons/rivuded_yellow.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${ZIZEZIR_APP_ID}.svg")
install(FILES "${ZIZEZIR_LINUX_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/zizezir")

# The Debian package. Its dependencies are the shared libraries the programs link, found by
# dpkg-shlibdeps (Debian: dpkg-dev); the Qt platform plugins come with libqt6gui6.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zizezir")
set(CPACK_PACKAGE_VENDOR "Rivuded")
set(CPACK_PACKAGE_CONTACT "Rivuded <zizezir@rivuded.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rank the files of a corpus by how typical they are of it")
set(CPACK_PACKAGE_DESCRIPTION
    "Zizezir is a tool for corpus linguistics. It finds the keywords of a target corpus, by
log-likelihood keyness against a reference corpus or from keyword lists, and ranks every target
file by how many keyword types and keyword tokens it holds. It comes as a Qt desktop application
and as a batch tool, zizezir-cli, and ships the King James Bible as a demo corpus.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://rivuded.org/software/zizezir/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
include(CPack)
