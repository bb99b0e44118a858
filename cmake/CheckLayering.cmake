# cmake -DSOURCE_DIR=... -DLAYERS="platform;artwork;..." -P CheckLayering.cmake
#
# Fails when a file of a src/ folder includes a header of a folder listed after it in
# LAYERS (a lower layer reaching up), or of a src/ folder missing from LAYERS. Reports
# every offending line as "file:line: <folder> includes <folder>/...".
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayering needs SOURCE_DIR and LAYERS")
endif()

set(index 0)
foreach(layer ${LAYERS})
  set(rank_${layer} ${index})
  math(EXPR index "${index} + 1")
endforeach()

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(problems 0)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT DEFINED rank_${folder})
    message(SEND_ERROR "src/${folder} is not in the layer order")
    math(EXPR problems "${problems} + 1")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z0-9_]+/")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z0-9_]+)/.*" "\\1" target "${line}")
      if(NOT EXISTS ${SOURCE_DIR}/src/${target})
        continue() # a system or third-party header such as <opencv2/...>
      endif()
      if(NOT DEFINED rank_${target} OR rank_${target} GREATER rank_${folder})
        message(SEND_ERROR "${shown}: ${folder} includes ${target}/ (${line})")
        math(EXPR problems "${problems} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) against the layer order")
endif()
message(STATUS "layering: every include follows the layer order")
