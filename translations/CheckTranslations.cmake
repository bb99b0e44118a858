# Fails when a text of the sources has no German translation in translations/.
#
# cmake -DLUPDATE=PATH -DSOURCE_DIR=DIR -DWORK_DIR=DIR -P CheckTranslations.cmake
#
# lupdate merges the texts it finds in src/ into a copy of the German catalogue: a text
# that is new, or whose source changed, arrives there marked unfinished. A finished entry
# with an empty translation (or an empty plural form) fails as well.
foreach(var LUPDATE SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(catalogue ${SOURCE_DIR}/translations/corvella_de.ts)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${catalogue} DESTINATION ${WORK_DIR})
set(merged ${WORK_DIR}/corvella_de.ts)

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
string(REPLACE ";" "\n" source_list "${sources}")
file(WRITE ${WORK_DIR}/sources.lst "${source_list}\n")
execute_process(
  COMMAND ${LUPDATE} -locations none -no-obsolete -I ${SOURCE_DIR}/src
          @${WORK_DIR}/sources.lst -ts ${merged}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}\n${err}")
endif()

file(READ ${merged} text)
# One <message> per list entry: split at the element's start.
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "<message" ";<message" messages "${text}")
set(problems "")
set(count 0)
foreach(message IN LISTS messages)
  if(NOT message MATCHES "^<message")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  string(REGEX MATCH "<source>([^<]*)</source>" _ "${message}")
  set(source "${CMAKE_MATCH_1}")
  if(message MATCHES "type=\"unfinished\"")
    string(APPEND problems "  not translated: \"${source}\"\n")
  elseif(message MATCHES "<translation></translation>|<translation/>|<numerusform></numerusform>")
    string(APPEND problems "  empty translation: \"${source}\"\n")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "no texts found in ${merged}")
endif()
if(problems)
  message(FATAL_ERROR
    "texts without a German translation in translations/corvella_de.ts:\n${problems}"
    "Refresh the catalogues with `cmake --build BUILD --target update_translations` and "
    "translate the new entries.")
endif()
message(STATUS "${count} texts, all translated")
