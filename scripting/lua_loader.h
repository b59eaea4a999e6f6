#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Bundle;
}

namespace scripting {

// A script found by name: its text (source or byte code) and the chunk name for messages.
struct Script {
  std::string chunk_name;
  std::string text;
};

// Where scripts come from. In bundle mode only from the registered script bundles, otherwise from
// loose files on the search paths; in both modes the shell's own support library is the last
// resort. A script name is a path of folders and a file ("Lobby/Lobby", "Main.lua", or with
// points as separators "Lobby.Lobby"); ".lua" is implied.
class LuaLoader {
 public:
  explicit LuaLoader(bool bundle_mode) : bundle_mode_(bundle_mode) {}

  bool bundle_mode() const { return bundle_mode_; }

  // Adds a folder to the end of the search paths unless it is there already.
  void AddSearchPath(const std::string& folder);
  // Adds every subfolder's tree (in the order the file system lists them), then the folder, so
  // a folder's descendants are searched before the folder itself.
  void AddSearchTree(const std::string& folder);
  const std::vector<std::string>& search_paths() const { return search_paths_; }

  // Registers the script bundle file `bundleName` (relative to the data path) of a space under
  // its key; a missing file or bytes that do not open are skipped (and the space's local file
  // list is set aside, core::SetLocalFileListAside), a name that would leave the data path is
  // refused with an error line.
  void AddBundle(const std::string& spaceName, const std::string& bundleName);
  const std::map<std::string, std::shared_ptr<engine::Bundle>>& bundles() const { return bundles_; }
  // The key a bundle file registers under: its name without the space's script folder prefix
  // and without the bundle extension.
  static std::string BundleKey(const std::string& spaceName, const std::string& bundleName);

  // The script of that name, or nullopt (a listed script that cannot be read sets its space's
  // local file list aside). Throws std::invalid_argument for a name that would
  // leave its folder (an absolute name, "..", a back-slash).
  std::optional<Script> Find(const std::string& name) const;
  // The name as a path without ".lua" ("Lobby.Lobby" -> "Lobby/Lobby"); throws as Find.
  static std::string Normalize(const std::string& name);
  // The bundle key and entry name serving a normalized script name in bundle mode.
  static std::pair<std::string, std::string> BundleEntry(const std::string& normalized);

 private:
  std::optional<Script> FindLoose(const std::string& normalized) const;
  std::optional<Script> FindInBundles(const std::string& normalized) const;

  bool bundle_mode_;
  std::vector<std::string> search_paths_;
  std::map<std::string, std::shared_ptr<engine::Bundle>> bundles_;
  std::map<std::string, std::string> bundle_spaces_;  // key -> the space that registered it
};

// The shell's own support scripts, compiled into the binary: name -> source.
const std::map<std::string, std::string>& SupportScripts();

}  // namespace scripting
