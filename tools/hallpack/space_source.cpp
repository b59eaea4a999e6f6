/*
 * Turns the source folder of one space into a sorted description of its bundles, scripts and
 * dependencies, without loading the assets or scripts themselves. ScanSpace drives it, handing the
 * script folder to ScanScripts and each other visible folder to ScanBundle; both walk their tree
 * through FilesBelow. Dependencies are collected as folder names during the walk and turned into
 * bundle names afterwards, once all folders are known. The first fault found ends the scan with an
 * exception, so a caller gets a complete description or none.
 */
#include "tools/hallpack/space_source.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/safe_path.h"
#include "engine/bundle/shader_asset.h"
#include "engine/bundle/source_naming.h"

namespace hallpack {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScriptFolder = "lua";
constexpr std::string_view kBundleSettings = "bundle.json";
constexpr std::string_view kReservedShortName = "config";  // the script configuration bundle

bool IsHidden(const fs::path& path) {
  return path.filename().string().starts_with(".");
}

// The entries of a folder, sorted by name, hidden ones left out.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    if (!IsHidden(entry.path())) entries.push_back(entry);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// Asset and script names end up in the bundles' JSON indexes, which hold UTF-8 text only.
void RequireUtf8Name(const fs::path& file, const fs::path& relative) {
  using nlohmann::json;
  try {
    (void)json(relative.generic_string()).dump();
  } catch (const json::type_error&) {
    // The name as the terminal can show it: each byte that is not UTF-8 becomes U+FFFD.
    const std::string shown =
        json(file.string()).dump(-1, ' ', false, json::error_handler_t::replace);
    // dump() wraps the text in double quotes; dropping the first and last character removes them,
    // so a 4-character "ab" becomes the 2 characters from index 1.
    throw std::runtime_error(shown.substr(1, shown.size() - 2) +
                             ": the file name is not UTF-8 text");
  }
}

// Every file below a folder, with its path relative to the folder, sorted; hidden files and
// folders are left out, and folder links are not followed.
std::vector<std::pair<fs::path, fs::path>> FilesBelow(const fs::path& folder) {
  std::vector<std::pair<fs::path, fs::path>> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (IsHidden(it->path())) {
      // IsHidden looks only at the last path component, so files inside a hidden folder would pass
      // it. Skipping the entry does not stop the iterator from descending; the pending recursion
      // must be cancelled too.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) continue;
    files.emplace_back(it->path(), it->path().lexically_relative(folder));
    RequireUtf8Name(files.back().first, files.back().second);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Returns the names as written, in file order and unresolved, since the other folders are not all
// known yet. An empty object gives an empty list.
std::vector<std::string> ReadDependencies(const fs::path& file) {
  const auto bytes = engine::ReadWholeFile(file, engine::kMaxEntryBytes);
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.string() + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw std::runtime_error(file.string() + ": must be a JSON object");
  std::vector<std::string> dependencies;
  for (auto& [key, value] : doc.items()) {
    // Refusing unknown keys makes a misspelt "dependencies" fail instead of passing as a bundle
    // without any.
    if (key != "dependencies")
      throw std::runtime_error(file.string() + ": unknown key '" + key +
                               "' (only \"dependencies\")");
    if (!value.is_array())
      throw std::runtime_error(file.string() + ": 'dependencies' must be an array");
    for (const auto& item : value) {
      if (!item.is_string())
        throw std::runtime_error(file.string() + ": each dependency must be a folder name");
      dependencies.push_back(item.get<std::string>());
    }
  }
  return dependencies;
}

// Turns one folder into a bundle whose assets are identified by kind and name. `declared` is
// written only if the folder has its settings file, so the caller must pass it in empty.
BundleSource ScanBundle(const fs::path& folder, const std::string& space,
                        std::vector<std::string>& declared) {
  BundleSource bundle;
  bundle.folder = folder.filename().string();
  RequirePathName(bundle.folder, "bundle folder");
  if (LowerCase(bundle.folder) == kReservedShortName || bundle.folder == kScriptFolder)
    throw std::runtime_error("bundle folder '" + bundle.folder + "' has a reserved name");
  // Space "Lobby" and folder "UI" give "lobby_ui" plus the extension.
  bundle.name =
      LowerCase(space) + "_" + LowerCase(bundle.folder) + std::string(engine::kBundleExtension);
  std::map<std::pair<engine::AssetKind, std::string>, fs::path> seen;
  for (const auto& [file, relative] : FilesBelow(folder)) {
    // The whole relative path is compared, so only a bundle.json directly in the bundle folder
    // counts as settings; one deeper down is classified like any other file.
    if (relative == fs::path(kBundleSettings)) {
      declared = ReadDependencies(file);
      continue;
    }
    // GLSL sources go into the shaders that name them.
    if (engine::IsShaderSourceFile(file.filename().string())) continue;
    const auto asset = engine::ClassifySourceFile(file.filename().string());
    if (!asset)
      throw std::runtime_error(
          file.string() +
          ": not a kind of asset file (see the suffixes in docs/content-format.md)");
    engine::RequireSafeRelativePath(asset->name, file.string() + ": the asset name");
    // Classification sees just the file name, not its subfolder, so equal asset file names at two
    // depths clash here. A failed emplace leaves the first path in the map for the message.
    auto [it, added] = seen.emplace(std::make_pair(asset->kind, asset->name), file);
    if (!added)
      throw std::runtime_error(file.string() + " and " + it->second.string() + " both make the " +
                               std::string(engine::AssetKindName(asset->kind)) + " '" +
                               asset->name + "'");
    bundle.assets.push_back({asset->kind, asset->name, file});
  }
  std::sort(bundle.assets.begin(), bundle.assets.end(), [](const auto& a, const auto& b) {
    return std::tie(a.kind, a.name) < std::tie(b.kind, b.name);
  });
  return bundle;
}

// Groups scripts by the folder that directly holds them: net/Http/get.lua goes into key
// "lua_net_http", file "lua/lua_net_http" plus the extension, as entry "get.lua.bytes". A script
// at the top of the script folder has no parent parts, so its key is just "lua". Folders without a
// script of their own make no bundle.
std::vector<ScriptBundleSource> ScanScripts(const fs::path& folder) {
  std::map<std::string, ScriptBundleSource> bundles;  // by key
  std::map<std::string, std::string> folder_of_key;
  for (const auto& [file, relative] : FilesBelow(folder)) {
    const std::string name = relative.filename().string();
    if (!name.ends_with(".lua") || name.size() == 4)
      throw std::runtime_error(file.string() + ": the script folder holds only .lua files");
    engine::RequireSafeRelativePath(name, file.string() + ": the script name");
    const std::string script_folder = relative.parent_path().generic_string();
    std::string key(kScriptFolder);
    for (const auto& part : relative.parent_path()) {
      RequirePathName(part.string(), "script folder");
      key += "_" + LowerCase(part.string());
    }
    // Joining with "_" and lowering case can map different folders to one key: "a/b" and "a_b"
    // both give "lua_a_b". Meeting a known key again is normal for further scripts of the same
    // folder, so only a different folder is an error.
    auto [known, added] = folder_of_key.emplace(key, script_folder);
    if (!added && known->second != script_folder)
      throw std::runtime_error("script folders '" + known->second + "' and '" + script_folder +
                               "' would share the script bundle " + key);
    ScriptBundleSource& bundle = bundles[key];
    bundle.key = key;
    bundle.file = std::string(kScriptFolder) + "/" + key + std::string(engine::kBundleExtension);
    bundle.scripts.push_back({name + ".bytes", file});
  }
  // The map is ordered by key, so copying it out in turn leaves the vector sorted.
  std::vector<ScriptBundleSource> sorted;
  for (auto& [key, bundle] : bundles) {
    std::sort(bundle.scripts.begin(), bundle.scripts.end(),
              [](const auto& a, const auto& b) { return a.entry < b.entry; });
    sorted.push_back(std::move(bundle));
  }
  return sorted;
}

}  // namespace

// Changes ASCII letters only, whatever the locale, and leaves other bytes alone.
std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Slashes are outside the set and a leading dot is refused, which rules out "." and "..", so an
// accepted name is a single path component. Dots further in, as in "a.b", pass. The empty test
// must stay ahead of front().
void RequirePathName(const std::string& name, const std::string& what) {
  const bool fits =
      !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
      });
  if (!fits)
    throw std::runtime_error(
        what + " '" + name +
        "' must be ASCII letters, digits, '_', '-' or '.' and not start with '.' "
        "(it becomes part of file paths and download locations)");
}

SpaceSource ScanSpace(const fs::path& folder, const std::string& space) {
  RequirePathName(space, "space name");
  if (!fs::is_directory(folder))
    throw std::runtime_error("source folder " + folder.string() + " is not a folder");
  SpaceSource source;
  source.space = space;
  std::map<std::string, std::vector<std::string>> declared;  // bundle name -> folder names
  std::map<std::string, std::string> bundle_of_folder;       // lower-case folder -> bundle name
  for (const auto& entry : SortedEntries(folder)) {
    if (!entry.is_directory())
      throw std::runtime_error(
          entry.path().string() +
          ": files belong in a bundle folder or the script folder, not at the top of the space");
    if (entry.path().filename() == fs::path(kScriptFolder)) {
      // A script folder with no scripts gives an empty list, which the check after the loops
      // treats like a missing folder.
      source.script_bundles = ScanScripts(entry.path());
      continue;
    }
    std::vector<std::string> dependencies;
    BundleSource bundle = ScanBundle(entry.path(), space, dependencies);
    auto [other, added] = bundle_of_folder.emplace(LowerCase(bundle.folder), bundle.name);
    if (!added)
      throw std::runtime_error(
          "bundle folders differing only in letter case make the same bundle " + bundle.name);
    // Has to come before the move below, which takes bundle.name along.
    declared[bundle.name] = std::move(dependencies);
    source.bundles.push_back(std::move(bundle));
  }
  // A folder may depend on one scanned after it, so names are resolved in this second pass. The
  // lookup ignores ASCII case: "UI" finds the folder "ui".
  for (BundleSource& bundle : source.bundles) {
    for (const std::string& folder_name : declared[bundle.name]) {
      auto it = bundle_of_folder.find(LowerCase(folder_name));
      if (it == bundle_of_folder.end())
        throw std::runtime_error((folder / bundle.folder / kBundleSettings).string() + ": '" +
                                 folder_name + "' is not a bundle folder of the space");
      bundle.dependencies.push_back(it->second);
    }
  }
  // The shell keeps a space only when its script folder exists; without one it would copy the
  // space afresh at every start.
  if (source.script_bundles.empty())
    throw std::runtime_error(
        "source folder " + folder.string() + " has no scripts in " + std::string(kScriptFolder) +
        "/: the shell takes a space without its " + std::string(kScriptFolder) +
        "/ folder for an incomplete copy and copies it afresh at every start");
  // The scan went by folder names as written, where "B" comes before "a"; the lower-case bundle
  // names need their own sort.
  std::sort(source.bundles.begin(), source.bundles.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return source;
}

}  // namespace hallpack
