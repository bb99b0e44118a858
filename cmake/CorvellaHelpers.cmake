# corvella_add_library(NAME folder SOURCES ... LINKS ...)
# One static library per src/ folder, named corvella_<folder>.
function(corvella_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PCH" ${ARGN})
  add_library(corvella_${name} STATIC ${ARG_SOURCES})
  target_include_directories(corvella_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(corvella_${name} PUBLIC ${ARG_LINKS})
  if(ARG_PCH)
    target_precompile_headers(corvella_${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# corvella_add_test(NAME SOURCES ... LINKS ... [LABELS ...] [TIMEOUT s])
# A Qt Test executable registered with CTest; runs offscreen.
function(corvella_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVELLA_SOURCE_DIR=${CMAKE_SOURCE_DIR};CORVELLA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()

# corvella_link_app(TARGET): the libraries the application and the tools link.
function(corvella_link_app target)
  foreach(lib analytics info detail catalogue recognition toolkit update content shell artwork platform)
    if(TARGET corvella_${lib})
      target_link_libraries(${target} PRIVATE corvella_${lib})
    endif()
  endforeach()
endfunction()

# corvella_add_folder_library(NAME LINKS ...): a library of every .cpp/.h in the
# calling folder (several people add classes to one folder; each class is a file pair).
function(corvella_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  corvella_add_library(${name} SOURCES ${sources} LINKS ${ARG_LINKS} PCH ${CMAKE_SOURCE_DIR}/src/platform/pch.h)
endfunction()

# corvella_add_folder_tests(): one test executable per tst_*.cpp in the calling folder,
# linked with every project library; other .cpp files in the folder are shared helpers
# compiled into each.
function(corvella_add_folder_tests)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER helpers EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    corvella_add_test(${name} SOURCES ${t} ${helpers} LINKS ${ARG_LINKS} TIMEOUT ${ARG_TIMEOUT})
    corvella_link_app(${name})
  endforeach()
endfunction()
