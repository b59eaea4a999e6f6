# Runs check_includes.cmake on the planted tree (data/planted), whose areas hold one forbidden
# include for each kind of upward or sideways edge besides allowed ones, and expects exactly
# those edges to be reported and the check to fail.
cmake_minimum_required(VERSION 3.25)
set(planted ${CMAKE_CURRENT_LIST_DIR}/data/planted)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${planted} -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected
  "core/planted.cpp: core may not include content/flow.h"
  "engine/planted.cpp: engine may not include core/base.h"
  "scripting/bind/planted.h: scripting/bind may not include scripting/lua_manager.h"
  "scripting/host.cpp: scripting may not include assets/resource_manager.h"
  "content/flow.h: content may not include net/connection.h"
  "scripting/behaviours/planted.h: scripting/behaviours may not include scripting/lua_manager.h"
  "6 include(s) run against the dependency rule")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed on the planted tree:\n${output}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report \"${line}\":\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "may not include" reported "${output}")
list(LENGTH reported count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "the check reported ${count} edges, expected 6:\n${output}")
endif()
message("the planted forbidden includes are reported")
