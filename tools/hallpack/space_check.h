#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hallpack {

// One thing wrong in a space's source folder: the file at fault (empty for the folder's layout),
// the line when it is known (0 otherwise) and what is wrong.
struct Problem {
  std::filesystem::path file;
  int line = 0;
  std::string message;
  // "FILE:LINE: MESSAGE", "FILE: MESSAGE" or "MESSAGE".
  std::string Text() const;
};

// Everything hallpack can find wrong in a space before it reaches a device: the layout and
// names (a fault there ends the check, as nothing else can be located), every script compiled
// with the shell's Lua, every asset decoded as the shell decodes it, and the assets each one
// names (a material's shader and textures) looked up where the shell will look for them.
std::vector<Problem> CheckSpace(const std::filesystem::path& folder, const std::string& space);

}  // namespace hallpack
