# corvella_add_library(NAME SOURCES ... [PUBLIC ...] [PRIVATE ...] [PCH])
# One static library per src/ folder, named corvella_<folder>, of the files listed.
# Its headers are included as "<folder>/<file>.h" and are found only by targets that
# link it: each library has an include root of its own holding one link, <folder>, to
# its source folder. PUBLIC names what the library's headers expose, PRIVATE the rest.
# PCH precompiles the Qt headers nearly every file includes.
function(corvella_add_library name)
  cmake_parse_arguments(ARG "PCH" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(corvella_${name} STATIC)
  target_sources(corvella_${name} PRIVATE ${ARG_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(corvella_${name} PUBLIC ${root})
  target_link_libraries(corvella_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_PCH)
    target_precompile_headers(corvella_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/pch.h)
  endif()
endfunction()

# The tests' own runtime folder (mode 0700, as Qt wants it), so that offscreen runs
# without a desktop session do not warn about XDG_RUNTIME_DIR.
set(CORVELLA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${CORVELLA_TEST_RUNTIME_DIR})
file(CHMOD ${CORVELLA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# corvella_add_test(NAME SOURCES ... LINKS ... [LABELS ...] [TIMEOUT s])
# A Qt Test executable registered with CTest; runs offscreen, and a failed
# CORVELLA_EXPECT precondition aborts it (CORVELLA_STRICT_ABORT) instead of only logging.
function(corvella_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVELLA_STRICT_ABORT=1;XDG_RUNTIME_DIR=${CORVELLA_TEST_RUNTIME_DIR};CORVELLA_SOURCE_DIR=${CMAKE_SOURCE_DIR};CORVELLA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
endfunction()

# corvella_link_app(TARGET): the libraries the application and the tools link.
function(corvella_link_app target)
  foreach(lib shell info detail catalogue recognition media update content toolkit analytics core artwork platform)
    if(TARGET corvella_${lib})
      target_link_libraries(${target} PRIVATE corvella_${lib})
    endif()
  endforeach()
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
