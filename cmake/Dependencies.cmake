# Every dependency comes from Debian's packages (scripts/deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

function(zelka_wx_config target)
  execute_process(COMMAND wx-config --cxxflags ${ARGN} OUTPUT_VARIABLE cflags
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND wx-config --libs ${ARGN} OUTPUT_VARIABLE libs
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(incs "")
  set(defs "")
  set(opts "")
  foreach(f IN LISTS cflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND incs "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-DwxUSE_GUI=")
      # Set per target instead: window code and the headless libraries meet in one link.
    elseif(f MATCHES "^-D(.*)")
      list(APPEND defs "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  # System includes: the toolkit's headers are not ours to keep warning-free.
  set_target_properties(${target} PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${incs}"
    INTERFACE_INCLUDE_DIRECTORIES "${incs}"
    INTERFACE_COMPILE_DEFINITIONS "${defs}"
    INTERFACE_COMPILE_OPTIONS "${opts}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

zelka_wx_config(wx_base base)
if(ZELKA_GUI)
  # The browser's libraries only in the About page's view module, which the console loads when
  # the page is first shown.
  zelka_wx_config(wx_gui std,aui,stc)
  zelka_wx_config(wx_webview webview,core,base)
  zelka_wx_config(wx_core core,base)
  # The About page's web view is adjusted through its native object's signals.
  pkg_check_modules(GOBJECT REQUIRED IMPORTED_TARGET gobject-2.0)
  add_library(gobject_dep INTERFACE IMPORTED GLOBAL)
  target_link_libraries(gobject_dep INTERFACE PkgConfig::GOBJECT)
endif()

pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4-c++)
add_library(lua_dep INTERFACE IMPORTED GLOBAL)
target_link_libraries(lua_dep INTERFACE PkgConfig::LUA)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(glib_dep INTERFACE IMPORTED GLOBAL)
target_link_libraries(glib_dep INTERFACE PkgConfig::GLIB)

# The single-instance hand-over finds and raises the first window over X11.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_library(x11_dep INTERFACE IMPORTED GLOBAL)
target_link_libraries(x11_dep INTERFACE PkgConfig::X11)

find_package(GTest REQUIRED)
if(ZELKA_BENCH)
  find_package(benchmark REQUIRED)
endif()
