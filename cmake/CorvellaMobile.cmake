# The Android and iOS sides of the application target. The packaged catalogue is made
# on the build machine (the content tool runs there, not on the device): point
# CORVELLA_CATALOGUE_DIR at a desktop build's appdir/ folder, or at an author's catalogue.
set(CORVELLA_CATALOGUE_DIR "" CACHE PATH
    "Packaged catalogue to bundle into a mobile build (a desktop build's appdir/)")

if(ANDROID)
  # Qt's deployment tool copies this folder into the Android package; the catalogue goes
  # in as assets (read through Qt's assets:/ file engine).
  set(android_source ${CMAKE_BINARY_DIR}/android-package)
  file(COPY ${CMAKE_SOURCE_DIR}/packaging/android/ DESTINATION ${android_source})
  if(CORVELLA_CATALOGUE_DIR)
    file(COPY ${CORVELLA_CATALOGUE_DIR}/ DESTINATION ${android_source}/assets/corvella
         PATTERN ".corvella-sample" EXCLUDE)
  else()
    message(WARNING "CORVELLA_CATALOGUE_DIR is not set: the package has no catalogue")
  endif()
  math(EXPR version_code
       "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
  set_target_properties(corvella PROPERTIES
    QT_ANDROID_PACKAGE_SOURCE_DIR ${android_source}
    QT_ANDROID_VERSION_NAME ${PROJECT_VERSION}
    QT_ANDROID_VERSION_CODE ${version_code}
    QT_ANDROID_MIN_SDK_VERSION 23
    QT_ANDROID_TARGET_SDK_VERSION 33)
elseif(IOS)
  set(ios_icons)
  foreach(size 76 152 167 180 1024)
    list(APPEND ios_icons ${CMAKE_SOURCE_DIR}/packaging/ios/icons/AppIcon-${size}.png)
  endforeach()
  target_sources(corvella PRIVATE ${ios_icons})
  set_source_files_properties(${ios_icons} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  if(CORVELLA_CATALOGUE_DIR)
    # The whole folder, as one bundle resource: corvella.app/corvella/.
    target_sources(corvella PRIVATE ${CORVELLA_CATALOGUE_DIR})
    set_source_files_properties(${CORVELLA_CATALOGUE_DIR} PROPERTIES
      MACOSX_PACKAGE_LOCATION "" XCODE_EXPLICIT_FILE_TYPE folder)
  else()
    message(WARNING "CORVELLA_CATALOGUE_DIR is not set: the bundle has no catalogue")
  endif()
  set_target_properties(corvella PROPERTIES
    MACOSX_BUNDLE ON
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_SOURCE_DIR}/packaging/ios/Info.plist.in
    MACOSX_BUNDLE_GUI_IDENTIFIER example.brantwells.corvella
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    XCODE_ATTRIBUTE_TARGETED_DEVICE_FAMILY 2)
endif()
