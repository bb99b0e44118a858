# The sample catalogue in the build tree's application directory (the default
# application directory of a build): drawn by the content tool, then imported into
# orv-db.db with the application's own importer. It is made again only when the tool
# has changed.
if(TARGET corvella-content)
  set(CORVELLA_SAMPLE_DESIGNS 48 CACHE STRING "Designs in the build's sample catalogue")
  set(CORVELLA_SAMPLE_SEED 2016 CACHE STRING "Seed of the build's sample catalogue")
  set(sample_dir ${CMAKE_BINARY_DIR}/appdir)
  set(sample_stamp ${CMAKE_BINARY_DIR}/sample_catalogue.stamp)
  add_custom_command(
    OUTPUT ${sample_stamp}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:corvella-content> sample
            --designs ${CORVELLA_SAMPLE_DESIGNS} --seed ${CORVELLA_SAMPLE_SEED} ${sample_dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:corvella-content> import ${sample_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${sample_stamp}
    DEPENDS corvella-content
    COMMENT "Drawing and importing the sample catalogue into ${sample_dir}"
    VERBATIM)
  add_custom_target(sample_catalogue ALL DEPENDS ${sample_stamp})
endif()
