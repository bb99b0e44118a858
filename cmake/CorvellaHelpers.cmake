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

# Loadable modules. The scan screen (with the recognition and the camera) and the video
# and PDF playback need libraries that take as long to map and relocate as the rest of
# the program's start (the computer-vision, multimedia and PDF ones and theirs), so a
# desktop build makes each of the two parts a module the application opens the first
# time it is used (platform/moduleloader.h): corvella-scan and corvella-playback, beside
# the program in the build tree and in lib/corvella when installed. A module holds only
# its own objects and takes everything else from the program, which exports its
# symbols for them: there is one copy of every singleton. The parts are also static
# libraries, corvella_scan and corvella_playback, of the same objects: the tests, the
# tools and the benchmarks link them in through the folder libraries, and so does the
# program where modules cannot be loaded (iOS; Android for now). The program reaches a
# part through one boundary either way (ScanModule::get, PlaybackModule::get): the
# program's own loader (src/appmodules.cpp) or the part's direct one (*builtin.cpp).
include(GNUInstallDirs)
if(IOS OR ANDROID)
  set(loadable_default OFF)
else()
  set(loadable_default ON)
endif()
option(CORVELLA_LOADABLE_MODULES
       "Make the scan and the playback parts modules the app opens on first use" ${loadable_default})
set(CORVELLA_MODULES scan playback)

# corvella_module_sources(MODULE FILES ...): files of the calling folder that belong to
# that part rather than to the folder's library.
function(corvella_module_sources module)
  foreach(file ${ARGN})
    set_property(GLOBAL APPEND PROPERTY CORVELLA_MODULE_${module}_SOURCES
                 ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
endfunction()

# corvella_add_module(MODULE BUILTIN file USES ... LINKS ...): the part of that name
# from the files given with corvella_module_sources. USES are the project libraries its
# code calls (their headers at compile time; in the program, their code); LINKS what
# the part alone needs, which goes into the module. Makes corvella_MODULE (static, with
# BUILTIN: the direct way in) and, with CORVELLA_LOADABLE_MODULES, the module
# corvella_MODULE_module (file corvella-MODULE).
function(corvella_add_module module)
  cmake_parse_arguments(ARG "" "BUILTIN" "USES;LINKS" ${ARGN})
  get_property(sources GLOBAL PROPERTY CORVELLA_MODULE_${module}_SOURCES)
  set(objects corvella_${module}_objects)
  add_library(${objects} OBJECT ${sources})
  target_link_libraries(${objects} PUBLIC ${ARG_USES} ${ARG_LINKS})
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                              CORVELLA_SEPARATE_MODULES ON)
  add_library(corvella_${module} STATIC $<TARGET_OBJECTS:${objects}>
              ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_BUILTIN})
  target_link_libraries(corvella_${module} PUBLIC ${ARG_USES} ${ARG_LINKS})
  set_target_properties(corvella_${module} PROPERTIES CORVELLA_SEPARATE_MODULES ON)
  if(CORVELLA_LOADABLE_MODULES)
    add_library(corvella_${module}_module MODULE $<TARGET_OBJECTS:${objects}>)
    target_link_libraries(corvella_${module}_module PRIVATE ${ARG_LINKS})
    set_target_properties(corvella_${module}_module PROPERTIES
      OUTPUT_NAME corvella-${module} PREFIX ""
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
      CORVELLA_SEPARATE_MODULES ON)
  endif()
endfunction()

# corvella_link_into_parts(LIBRARY MODULE): whoever links LIBRARY gets the part too,
# as a static library, unless it loads the part as a module (the program) or is the
# part itself.
function(corvella_link_into_parts library module)
  target_link_libraries(${library} INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:CORVELLA_SEPARATE_MODULES>>>:corvella_${module}>")
endfunction()

# corvella_link_app(TARGET [PROGRAM]): the libraries the application, the tools and the
# tests link. PROGRAM: the application itself, which with CORVELLA_LOADABLE_MODULES
# opens the parts as modules: it holds every object of its libraries (a module may need
# one the program itself never calls), exports their symbols and is built with its
# modules.
function(corvella_link_app target)
  cmake_parse_arguments(ARG "PROGRAM" "" "" ${ARGN})
  set(libs shell info detail catalogue recognition media update content toolkit analytics core
      artwork platform)
  set(host OFF)
  if(ARG_PROGRAM AND CORVELLA_LOADABLE_MODULES)
    set(host ON)
    list(REMOVE_ITEM libs recognition) # only the scan part uses it
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON CORVELLA_SEPARATE_MODULES ON)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/appmodules.cpp)
    foreach(module ${CORVELLA_MODULES})
      add_dependencies(${target} corvella_${module}_module)
    endforeach()
  endif()
  foreach(lib ${libs})
    if(TARGET corvella_${lib})
      target_link_libraries(${target} PRIVATE corvella_${lib})
      if(host)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:corvella_${lib}>)
      endif()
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
