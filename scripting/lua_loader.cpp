/*
 * Turns a script name into script text. AddSearchPath, AddSearchTree and AddBundle fill the tables
 * beforehand; Find then normalizes the name, asks the bundles or the loose folders depending on
 * the mode, and falls back to the support scripts. BundleKey on the registering side and
 * BundleEntry on the lookup side must produce the same key, or a registered bundle is not found.
 */
#include "scripting/lua_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/app_const.h"
#include "core/damaged_space.h"
#include "core/util.h"
#include "engine/bundle/bundle.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace scripting {
namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Works in one pass from left to right. The search resumes where the last match was cut, so a
// match that a cut creates further left stays: taking "ab" out of "aabb" leaves "ab".
void EraseAll(std::string& text, const std::string& part) {
  // An empty part would be found again and again without erasing anything, so the loop would not
  // end.
  if (part.empty()) return;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
    text.erase(at, part.size());
}

// Binary mode keeps byte code unchanged. An empty file gives an empty string; nullopt means the
// file could not be opened.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void LuaLoader::AddSearchPath(const std::string& folder) {
  if (std::find(search_paths_.begin(), search_paths_.end(), folder) == search_paths_.end())
    search_paths_.push_back(folder);
}

// For A holding A/B, which holds A/B/C, the order is A/B/C, A/B, A. A folder that cannot be listed
// still adds itself.
void LuaLoader::AddSearchTree(const std::string& folder) {
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory(ec)) AddSearchTree(entry.path().string());
  AddSearchPath(folder);
}

std::string LuaLoader::BundleKey(const std::string& spaceName, const std::string& bundleName) {
  std::string key = bundleName;
  EraseAll(key, spaceName + "/lua/");
  EraseAll(key, core::AppConst::ExtName);
  return key;
}

void LuaLoader::AddBundle(const std::string& spaceName, const std::string& bundleName) {
  if (const std::string unsafe = engine::UnsafeRelativePathReason(bundleName); !unsafe.empty()) {
    engine::Log::Error("script bundle '" + bundleName + "' of " + spaceName +
                       " is refused: " + unsafe);
    return;
  }
  const std::string file = core::Util::DataPath() + bundleName;
  // A listed bundle that is missing or does not open is skipped; its space is damaged, so the
  // next start checks the space's files.
  std::error_code ec;
  std::optional<std::string> bytes;
  if (fs::is_regular_file(file, ec)) bytes = ReadWhole(file);
  if (!bytes) {
    core::SetLocalFileListAside(spaceName, "the script bundle " + file + " cannot be read");
    return;
  }
  const std::string key = BundleKey(spaceName, bundleName);
  // A second registration under a key replaces the first, which is unloaded before the new bytes
  // are opened.
  if (auto old = bundles_.find(key); old != bundles_.end()) {
    old->second->Unload(true);
    bundles_.erase(old);
  }
  engine::BundleOpenResult opened =
      engine::Bundle::Open(std::vector<uint8_t>(bytes->begin(), bytes->end()), bundleName);
  if (!opened.bundle) {
    core::SetLocalFileListAside(spaceName, opened.error);
    return;
  }
  bundles_[key] = std::move(opened.bundle);
  bundle_spaces_[key] = spaceName;
}

std::string LuaLoader::Normalize(const std::string& name) {
  // The ending goes first; otherwise the next step would turn "Main.lua" into "Main/lua".
  std::string path = EndsWith(name, ".lua") ? name.substr(0, name.size() - 4) : name;
  // Points count as separators only when the name has no slash, so "Lobby/v1.2" keeps its point.
  if (path.find('/') == std::string::npos) std::replace(path.begin(), path.end(), '.', '/');
  if (const std::string unsafe = engine::UnsafeRelativePathReason(path); !unsafe.empty())
    throw std::invalid_argument("script name '" + name + "' is refused: " + unsafe);
  return path;
}

// The folder part picks the bundle and the file part the entry: "Lobby/Sub/Item" gives
// "lua_lobby_sub" and "Item.lua.bytes", while "Main" gives "lua" and "Main.lua.bytes". Only the
// folder is lower-cased; the file keeps its case.
std::pair<std::string, std::string> LuaLoader::BundleEntry(const std::string& normalized) {
  const size_t slash = normalized.rfind('/');
  std::string folder = slash == std::string::npos ? "" : normalized.substr(0, slash);
  std::string file = slash == std::string::npos ? normalized : normalized.substr(slash + 1);
  std::replace(folder.begin(), folder.end(), '/', '_');
  std::string key = folder.empty() ? "lua" : "lua_" + Lower(folder);
  return {key, file + ".lua.bytes"};
}

std::optional<Script> LuaLoader::Find(const std::string& name) const {
  const std::string normalized = Normalize(name);
  std::optional<Script> found = bundle_mode_ ? FindInBundles(normalized) : FindLoose(normalized);
  if (found) return found;
  auto support = SupportScripts().find(normalized);
  if (support == SupportScripts().end()) return std::nullopt;
  return Script{"[shell]/" + normalized + ".lua", support->second};
}

std::optional<Script> LuaLoader::FindLoose(const std::string& normalized) const {
  // The first folder with a readable file wins, so the order of the search paths decides between
  // files of the same name.
  for (const std::string& folder : search_paths_) {
    const std::string file = folder + "/" + normalized + ".lua";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    if (std::optional<std::string> text = ReadWhole(file)) return Script{file, std::move(*text)};
  }
  return std::nullopt;
}

std::optional<Script> LuaLoader::FindInBundles(const std::string& normalized) const {
  const auto [key, entry] = BundleEntry(normalized);
  auto bundle = bundles_.find(key);
  if (bundle == bundles_.end()) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes =
      bundle->second->ReadStoredBytes(engine::AssetKind::Text, entry);
  // An unloaded bundle is left out, since having no bytes then says nothing about its file. The
  // space is found by key because AddBundle writes both maps together.
  if (!bytes) {
    // Listed but unreadable (the read logged why): the bundle's bytes are damaged.
    if (bundle->second->Contains(engine::AssetKind::Text, entry) && !bundle->second->unloaded())
      core::SetLocalFileListAside(
          bundle_spaces_.at(key),
          "the script " + entry + " of " + bundle->second->label() + " cannot be read");
    return std::nullopt;
  }
  return Script{normalized + ".lua", std::string(bytes->begin(), bytes->end())};
}

}  // namespace scripting
