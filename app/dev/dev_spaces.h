#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// A space run straight from its source folder (the folder hallpack packs).
struct DevSpace {
  std::string name;  // the folder's name
  std::filesystem::path folder;
};

// Lays the data folder out so the shell's development layout reads the spaces straight from
// their source folders: links <data>/LuaScripts/Lua/<space> and <data>/<space>/lua to the
// scripts, and a built-in resources root <data>/dev-resources holding the program's own
// resources and each space, so "Lobby/ui/LoginPanel" is the source file ui/LoginPanel.*.
// Throws std::runtime_error naming a folder that is not a space or a link it cannot make.
std::vector<DevSpace> PrepareDevSpaces(const std::vector<std::string>& folders,
                                       const std::filesystem::path& data);

}  // namespace app
