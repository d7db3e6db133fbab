# zelka_add_test_suites(target [WORKING_DIRECTORY dir] [CASE_TIMEOUT s] [LABELS ...]
#                       [ENVIRONMENT ...]):
# registers one CTest test per GoogleTest suite of the executable (`--gtest_filter=Suite.*`), so
# the cases of a suite share one process and pay its start (the toolkit's, a sanitizer's) once.
# The suites are listed when ctest runs and the executable is newer than the last listing: a
# suite added to a source needs no cmake re-run. With CASE_TIMEOUT a suite's bound against a hang
# is 60 s and that much per case; without, ctest's --timeout applies. Suites with more cases
# start first.
set(ZELKA_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(zelka_add_test_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;CASE_TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  set(exe "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${base}_tests.cmake]==]
     OR [==[${exe}]==] IS_NEWER_THAN [==[${base}_tests.cmake]==]
     OR [==[${base}_include.cmake]==] IS_NEWER_THAN [==[${base}_tests.cmake]==])
    include([==[${ZELKA_SUITES_SCRIPT}]==])
    zelka_list_test_suites([==[${exe}]==] [==[${base}_tests.cmake]==] [==[${ARG_WORKING_DIRECTORY}]==]
                           [==[${ARG_LABELS}]==] [==[${ARG_ENVIRONMENT}]==] [==[${ARG_CASE_TIMEOUT}]==])
  endif()
  include([==[${base}_tests.cmake]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
