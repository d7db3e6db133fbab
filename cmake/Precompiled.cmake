# Precompiled headers: the toolkit, GoogleTest and the standard headers that most files include
# are parsed once per build folder instead of once per source file. Each set is built by a donor
# target with no code of its own; the targets compiled with the same flags reuse its header
# (zelka_reuse_pch), so one header serves every library, every test executable of a kind, and so
# on. A header that cannot be used is reported (-Winvalid-pch), never silently reparsed.
set(ZELKA_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <thread> <utility> <vector>)
set(ZELKA_PCH_WX_BASE <wx/string.h> <wx/log.h> <wx/filename.h> <wx/fileconf.h>)
set(ZELKA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# GCC before 13 drops the standard library's own "#pragma GCC diagnostic" when it reads a
# precompiled header, so its known false alarms about its inlined string copies surface in our
# code. Only those three warnings are off, only where a precompiled header is read; the clang
# build (fuzz) and the sanitizers still check bounds.
function(zelka_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# zelka_pch_donor(name HEADERS ... LIBS ... [DEFINITIONS ...]): the donor of one set, compiled
# with the flags its users have (LIBS and DEFINITIONS as theirs).
function(zelka_pch_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;DEFINITIONS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  zelka_pch_warnings(${name})
endfunction()

# zelka_reuse_pch(target donor): compiles target with the donor's header.
function(zelka_reuse_pch target donor)
  target_precompile_headers(${target} REUSE_FROM ${donor})
  zelka_pch_warnings(${target})
endfunction()
