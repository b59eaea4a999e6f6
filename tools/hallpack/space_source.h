#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace hallpack {

// What a space's source folder holds, checked for names that the device could not use or that
// would lead outside the output folder. Layout (docs/content-format.md):
//   <space>/lua/...          Lua scripts, packed into script bundles by folder
//   <space>/<folder>/...     the assets of one bundle (files named by kind, any depth)
//   <space>/<folder>/bundle.json   optional: {"dependencies": ["<other folder>", ...]}
// Hidden files and folders (names starting with ".") are skipped.

struct SourceAsset {
  engine::AssetKind kind;
  std::string name;
  std::filesystem::path file;
};

struct BundleSource {
  std::string folder;                     // the folder's name as written
  std::string name;                       // lower-case(space) + "_" + lower-case(folder) + EXT
  std::vector<SourceAsset> assets;        // sorted by kind and name
  std::vector<std::string> dependencies;  // bundle names, in the order bundle.json lists them
};

struct ScriptBundleSource {
  std::string key;   // "lua", or "lua_" + the lower-case folder path with "/" turned into "_"
  std::string file;  // "lua/" + key + EXT, relative to the space folder
  struct Script {
    std::string entry;  // the script's file name with ".lua" ensured, then ".bytes"
    std::filesystem::path file;
  };
  std::vector<Script> scripts;  // sorted by entry
};

struct SpaceSource {
  std::string space;
  std::vector<BundleSource> bundles;               // sorted by name
  std::vector<ScriptBundleSource> script_bundles;  // sorted by key
};

// Reads the layout of a space's source folder; throws std::runtime_error naming the file or
// folder at fault (an unknown file kind, a name unfit for a path, two folders that would make
// the same bundle, a dependency on a folder that is not there, no script in lua/).
SpaceSource ScanSpace(const std::filesystem::path& folder, const std::string& space);

// The name rule for everything that becomes part of a file path or a download location: ASCII
// letters, digits, "_", "-" and ".", not starting with "."; throws std::runtime_error otherwise.
void RequirePathName(const std::string& name, const std::string& what);

std::string LowerCase(std::string text);

}  // namespace hallpack
