# Installing like a desktop program: the executable, its menu entry, icons in
# the hicolor theme and the AppStream description, in the standard places
# under the prefix; and a .deb built from the same rules (`cpack -G DEB`).
include(GNUInstallDirs)

set(VELMORA_APP_ID app.velmora.Velmora)
set(VELMORA_RELEASE_DATE "2026-12-15" CACHE STRING "Date of this release, for the AppStream description")
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/${VELMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${VELMORA_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/velmora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VELMORA_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMORA_APP_ID}.svg)

# The companion add-on, for players who copy it into the game by hand (the
# program installs the copy built into it).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/addon/VelmoraCompanion DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/addon
        FILES_MATCHING PATTERN "*.toc" PATTERN "*.lua")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <support@velmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion for World of Warcraft: The Burning Crusade Classic")
set(CPACK_PACKAGE_DESCRIPTION "Reads what the Velmora add-on saves and shows the whole account: gold, bags and bank,\n\
auction-house analytics with price history, a gear and raid planner and an advisor chat.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmora)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmora.app)
# The libraries the program links come from dpkg-shlibdeps; what it starts or
# talks to at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, xdg-utils")
include(CPack)
