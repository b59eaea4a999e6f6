# Checks every #include "..." of the shell's areas against the dependency rule:
#
#   engine           may include engine
#   core             core, engine
#   scripting/bind   scripting/bind, core, engine
#   scripting/behaviours
#                    scripting/behaviours, scripting/bind, core, engine
#   any other area   itself, scripting/behaviours, scripting/bind, core, engine
#
# An area is a top folder of ROOT with a CMakeLists.txt; app/, tools/ (the composition root),
# tests/ and bench/ are not checked. Includes that name no top folder of ROOT (system and
# generated headers) are ignored. Prints one line per forbidden edge and fails when there is one.
#
#   cmake -DROOT=<repository> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P check_includes.cmake")
endif()

# The layer a repository path belongs to: scripting/bind and scripting/behaviours are layers of
# their own inside scripting.
function(layer_of path out)
  if(path MATCHES "^scripting/(bind|behaviours)/")
    string(REGEX MATCH "^scripting/[a-z]+" layer "${path}")
    set(${out} "${layer}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" top "${path}")
    set(${out} "${top}" PARENT_SCOPE)
  endif()
endfunction()

function(allowed_layers layer out)
  if(layer STREQUAL "engine")
    set(${out} engine PARENT_SCOPE)
  elseif(layer STREQUAL "core")
    set(${out} core engine PARENT_SCOPE)
  elseif(layer STREQUAL "scripting/bind")
    set(${out} scripting/bind core engine PARENT_SCOPE)
  else()
    set(layers ${layer} scripting/behaviours scripting/bind core engine)
    list(REMOVE_DUPLICATES layers)
    set(${out} ${layers} PARENT_SCOPE)
  endif()
endfunction()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(folders "")
set(areas "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY ${ROOT}/${top})
    list(APPEND folders ${top})
    if(EXISTS ${ROOT}/${top}/CMakeLists.txt AND NOT top MATCHES "^(app|tools|tests|bench)$")
      list(APPEND areas ${top})
    endif()
  endif()
endforeach()

set(violations 0)
set(checked 0)
foreach(area IN LISTS areas)
  file(GLOB_RECURSE sources RELATIVE ${ROOT}
    ${ROOT}/${area}/*.h ${ROOT}/${area}/*.hpp ${ROOT}/${area}/*.cpp ${ROOT}/${area}/*.cc)
  foreach(source IN LISTS sources)
    layer_of(${source} from)
    allowed_layers(${from} allowed)
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      string(REGEX REPLACE "/.*" "" top "${included}")
      if(NOT included MATCHES "/" OR NOT top IN_LIST folders)
        continue()
      endif()
      math(EXPR checked "${checked} + 1")
      layer_of(${included} to)
      if(NOT to IN_LIST allowed)
        message("${source}: ${from} may not include ${included} (${to}); ${from} may include: ${allowed}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) run against the dependency rule")
endif()
message("${checked} includes of the areas ${areas} follow the dependency rule")
