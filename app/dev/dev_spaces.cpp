#include "app/dev/dev_spaces.h"

#include <stdexcept>

#include "engine/bundle/builtin_resources.h"

namespace app {
namespace fs = std::filesystem;
namespace {

// Points `link` at `target`, replacing an earlier link but never a real file or folder.
void Link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  const auto status = fs::symlink_status(link, ec);
  if (fs::is_symlink(status)) {
    fs::remove(link);
  } else if (fs::exists(status)) {
    throw std::runtime_error(link.string() +
                             " exists and is not a link to a source folder; "
                             "give --dev a data folder of its own (--data DIR)");
  }
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(target, link, ec);
  if (ec) throw std::runtime_error("cannot link " + link.string() + ": " + ec.message());
}

DevSpace CheckedSpace(const std::string& folder) {
  std::error_code ec;
  const fs::path full = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(full)) throw std::runtime_error(folder + " is not a folder");
  if (!fs::is_directory(full / "lua"))
    throw std::runtime_error(folder + " is not a space: it has no lua/ folder of scripts");
  return {full.filename().string(), full};
}

}  // namespace

std::vector<DevSpace> PrepareDevSpaces(const std::vector<std::string>& folders,
                                       const fs::path& data) {
  std::vector<DevSpace> spaces;
  for (const std::string& folder : folders) {
    DevSpace space = CheckedSpace(folder);
    for (const DevSpace& other : spaces)
      if (other.name == space.name)
        throw std::runtime_error("two spaces are named " + space.name + ": " +
                                 other.folder.string() + " and " + space.folder.string());
    spaces.push_back(std::move(space));
  }
  const fs::path resources = data / "dev-resources";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(engine::BuiltinResources::DefaultRoot(), ec))
    Link(entry.path(), resources / entry.path().filename());
  for (const DevSpace& space : spaces) {
    Link(space.folder / "lua", data / "LuaScripts" / "Lua" / space.name);
    Link(space.folder / "lua", data / space.name / "lua");
    Link(space.folder, resources / space.name);
  }
  engine::BuiltinResources::SetDefaultRoot(resources);
  return spaces;
}

}  // namespace app
