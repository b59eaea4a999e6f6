# Writes OUTPUT, a C++ source holding every Lua file under ROOT as the table
# scripting::SupportScripts(): module name (the path without ".lua") -> source.
file(GLOB_RECURSE SOURCES ${ROOT}/*.lua)
list(SORT SOURCES)
set(entries "")
foreach(source IN LISTS SOURCES)
  file(RELATIVE_PATH name ${ROOT} ${source})
  string(REGEX REPLACE "\\.lua$" "" name "${name}")
  file(READ ${source} text)
  string(FIND "${text}" ")hallshell_lua\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${source} contains the raw-string delimiter of the embedding")
  endif()
  string(APPEND entries "      {\"${name}\", R\"hallshell_lua(${text})hallshell_lua\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from scripting/lua/ by scripting/lua/embed.cmake.
#include \"scripting/lua_loader.h\"

namespace scripting {

const std::map<std::string, std::string>& SupportScripts() {
  static const std::map<std::string, std::string> scripts = {
${entries}  };
  return scripts;
}

}  // namespace scripting
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
