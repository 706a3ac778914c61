# Install rules and the Debian package (cpack in the build folder). Two packages: "tilewright", the
# game with its data, desktop entry, icons and software-centre entry; "tilewright-tools", the
# studio's command lines (levels, events, the stand-in server), which read the game's data.
# The game finds its data as <prefix>/share/tilewright/data beside <prefix>/bin (src/platform/resources.cpp),
# so any prefix works and nothing of the checkout is needed once installed.
include(GNUInstallDirs)
set(TW_APP_ID com.example.tilewright)  # the store's package id (data/app_settings.json, kAppBundleId)

install(TARGETS tilewright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tilewright/data COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${TW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/dist/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT game)
set(TW_RELEASE_DATE 2027-01-05)  # the day this version ships: moves with the project version
configure_file(${CMAKE_SOURCE_DIR}/dist/${TW_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${TW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TW_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
# Debian keeps a package's licence as /usr/share/doc/<package>/copyright.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilewright
        RENAME copyright COMPONENT game)

foreach(tool tilewright-levels tilewright-events tilewright-server)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()
if(TARGET tilewright-server)
  install(FILES ${CMAKE_SOURCE_DIR}/tools/server/configs.example.json
          DESTINATION ${CMAKE_INSTALL_DATADIR}/tilewright/server COMPONENT tools)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tilewright-tools
        RENAME copyright COMPONENT tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilewright)
set(CPACK_PACKAGE_VENDOR "The Tilewright studio")
set(CPACK_PACKAGE_CONTACT "The Tilewright studio <support@tilewright.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # the libraries the binaries link, from dpkg-shlibdeps
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tilewright)
# A description's first line is its summary.
set(CPACK_DEBIAN_GAME_DESCRIPTION "tile-matching puzzle game: three of a kind vanish
Tiles lie in layers on a board; an uncovered tile flies into a tray of seven
slots and settles next to its kind; three of a kind vanish.")
# Opened at run time (dlopen), so dpkg-shlibdeps cannot see them: pictures need the image library;
# without the mixer the game plays silently. The fonts are found at their Debian paths.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libsdl2-image-2.0-0, fonts-dejavu-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libsdl2-mixer-2.0-0")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tilewright-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "Tilewright's studio tools: levels, event summary, stand-in server
The level designer's tool, the summary of the game's event file and the
stand-in for the game's server.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "tilewright (= ${PROJECT_VERSION})")
include(CPack)
