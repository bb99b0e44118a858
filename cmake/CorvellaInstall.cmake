# Installation and the Debian package. The layout follows the platform's conventions
# below any prefix: programs in bin/, the sample catalogue in share/corvella/ (where an
# installed corvella looks, relative to its own folder), its loadable modules in
# lib/corvella/ (where it looks for them, again relative to its own folder), the desktop
# entry, the icons and the AppStream metadata in their share/ folders.
include(GNUInstallDirs)

set(CORVELLA_APP_ID example.brantwells.Corvella)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

foreach(program corvella corvella-content corvella-content-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(CORVELLA_LOADABLE_MODULES)
  foreach(module ${CORVELLA_MODULES})
    install(TARGETS corvella_${module}_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/corvella)
  endforeach()
endif()

if(TARGET sample_catalogue)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/appdir/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvella
          PATTERN ".corvella-sample" EXCLUDE)
endif()

install(FILES ${packaging}/${CORVELLA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/${CORVELLA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${CORVELLA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${CORVELLA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/src/artwork/shell/app_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CORVELLA_APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${packaging}/icons/corvella-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CORVELLA_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME corvella)
set(CPACK_PACKAGE_VENDOR "Brantwells")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline catalogue of built playground designs")
set(CPACK_PACKAGE_CONTACT "Corvella developers <corvella@brantwells.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt Multimedia plays video through GStreamer and finds its plugins only at run time,
# so the shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qt6-qpa-plugins, qt6-image-formats-plugins, fonts-manrope")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav")
set(CPACK_GENERATOR DEB)
include(CPack)
