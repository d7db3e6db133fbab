# Each library compiles as one source per folder (a unity build), in a fraction of the time of
# file by file: the headers outside the precompiled one are read once per folder. A new .cpp joins
# its folder's source on the next build. So the file-local helpers (anonymous namespace, static)
# of one folder need names of their own: a repeated name fails the compile, except for functions
# that differ in their parameters, which would overload each other unnoticed. A folder is one
# batch, so that a clash shows at once rather than when a new file moves the batch boundaries.
# zelka_unity_library(target): compiles target as one source per folder of its sources.
function(zelka_unity_library target)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${folder}" group)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# zelka_headless_library(dir [NAME name]): a static library of every .cpp directly in dir.
function(zelka_headless_library dir)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    set(name ${dir})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zelka_${name} STATIC ${sources})
  target_link_libraries(zelka_${name} PUBLIC wx_base Threads::Threads)
  # Window-free code must not reach for the window toolkit.
  target_compile_definitions(zelka_${name} PRIVATE wxUSE_GUI=0)
  zelka_reuse_pch(zelka_${name} zelka_pch_headless)
  zelka_unity_library(zelka_${name})
endfunction()

# zelka_test_code(target): test code compiles at -O1 in the optimised builds, a third faster than
# -O2; the libraries and executables under test keep the build's own level.
function(zelka_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
endfunction()

# A test folder compiles as one source (a unity build), in about a quarter of the time of file by file:
# the headers and GoogleTest's templates are compiled once per folder. So the file-local helpers
# of one folder need names of their own. 0 puts the whole folder in one batch, so that a clash
# shows at once rather than when a new file moves the batch boundaries.
set(ZELKA_TEST_UNITY_BATCH 0 CACHE STRING "Test files compiled together as one source (0: a whole folder)")
# zelka_test_folder(dir LIBS ... PCH donor [PER_CASE] [CASE_TIMEOUT s] [LABELS ...] [ENV ...]):
# one GoogleTest executable of the .cpp files in tests/<dir>, compiled with the donor's
# precompiled header. Its suites are registered with CTest one by one (see TestSuites.cmake), or
# with PER_CASE its cases.
function(zelka_test_folder dir)
  cmake_parse_arguments(ARG "PER_CASE" "PCH;CASE_TIMEOUT" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name ${dir})
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  zelka_test_code(test_${name})
  zelka_reuse_pch(test_${name} ${ARG_PCH})
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZELKA_TEST_UNITY_BATCH})
  if(ARG_PER_CASE)
    gtest_discover_tests(test_${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENV}"
      DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    zelka_add_test_suites(test_${name} CASE_TIMEOUT "${ARG_CASE_TIMEOUT}" LABELS "${ARG_LABELS}"
                          ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
