#include "tools/hallpack/space_check.h"

#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/material_asset.h"
#include "engine/render/shader.h"
#include "scripting/bind/lua_api.h"
#include "tools/hallpack/space_packer.h"
#include "tools/hallpack/space_source.h"

namespace hallpack {
namespace {

// Compiles scripts without running them, in a state of its own.
class ScriptCompiler {
 public:
  ScriptCompiler() : lua_(luaL_newstate()) {
    if (!lua_) throw std::runtime_error("cannot make a Lua state to compile the scripts");
  }
  ~ScriptCompiler() { lua_close(lua_); }
  ScriptCompiler(const ScriptCompiler&) = delete;
  ScriptCompiler& operator=(const ScriptCompiler&) = delete;

  // The problem with the script, if it does not compile.
  std::optional<Problem> Compile(const std::filesystem::path& file) {
    std::vector<std::uint8_t> text;
    try {
      text = engine::ReadWholeFile(file, engine::kMaxEntryBytes);
    } catch (const std::exception& e) {
      return Problem{file, 0, e.what()};
    }
    // A short chunk name: Lua cuts long ones (a deep path) to "...", and the file is known.
    const int status =
        luaL_loadbuffer(lua_, reinterpret_cast<const char*>(text.data()), text.size(), "=?");
    if (status == 0) {
      lua_pop(lua_, 1);
      return std::nullopt;
    }
    const std::string message =
        lua_isstring(lua_, -1) ? lua_tostring(lua_, -1) : "does not compile";
    lua_pop(lua_, 1);
    return Located(file, message);
  }

 private:
  // Lua says "?:LINE: what".
  static Problem Located(const std::filesystem::path& file, const std::string& message) {
    constexpr std::string_view kChunk = "?:";
    int line = 0;
    if (message.starts_with(kChunk)) {
      const char* digits = message.data() + kChunk.size();
      const char* end = message.data() + message.size();
      const auto [after, error] = std::from_chars(digits, end, line);
      if (error == std::errc() && line > 0 && std::string_view(after, end).starts_with(": "))
        return {file, line, std::string(after + 2, end)};
    }
    return {file, 0, message};
  }

  lua_State* lua_;
};

// The bundles a bundle can see: itself and every bundle it depends on, directly or not.
std::set<std::string> VisibleBundles(const SpaceSource& source, const std::string& bundle) {
  std::map<std::string, const BundleSource*> by_name;
  for (const BundleSource& b : source.bundles) by_name[b.name] = &b;
  std::set<std::string> seen;
  std::vector<std::string> pending = {bundle};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (!seen.insert(name).second) continue;
    if (auto it = by_name.find(name); it != by_name.end())
      for (const std::string& dependency : it->second->dependencies) pending.push_back(dependency);
  }
  return seen;
}

// What the space's bundles hold, by kind and name, and in which bundle.
class SpaceAssets {
 public:
  void Add(engine::AssetKind kind, const std::string& name, const std::string& bundle) {
    where_[{kind, name}].insert(bundle);
  }
  bool AnyBundleHas(engine::AssetKind kind, const std::string& name) const {
    return where_.contains({kind, name});
  }
  bool OneOfHas(const std::set<std::string>& bundles, engine::AssetKind kind,
                const std::string& name) const {
    auto it = where_.find({kind, name});
    if (it == where_.end()) return false;
    for (const std::string& bundle : it->second)
      if (bundles.contains(bundle)) return true;
    return false;
  }

 private:
  std::map<std::pair<engine::AssetKind, std::string>, std::set<std::string>> where_;
};

// A material's shader is built in or one of the space's shaders (found by name once loaded);
// its texture properties name "white" or a texture its bundle can see.
void CheckMaterial(const engine::MaterialAsset& material, const SourceAsset& asset,
                   const std::set<std::string>& visible, const SpaceAssets& assets,
                   std::vector<Problem>& problems) {
  if (!engine::Shader::Find(material.shader()) &&
      !assets.AnyBundleHas(engine::AssetKind::Shader, material.shader()))
    problems.push_back(
        {asset.file, 0,
         "the shader '" + material.shader() + "' is neither built in nor a shader of this space"});
  for (const auto& [property, value] : material.properties()) {
    const std::string* texture = value.Get<std::string>();
    if (!texture || *texture == "white") continue;
    if (!assets.OneOfHas(visible, engine::AssetKind::Texture, *texture))
      problems.push_back({asset.file, 0,
                          "property '" + property + "' names the texture '" + *texture +
                              "', which is not in this bundle or a bundle it depends on"});
  }
}

}  // namespace

std::string Problem::Text() const {
  if (file.empty()) return message;
  return file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " + message;
}

std::vector<Problem> CheckSpace(const std::filesystem::path& folder, const std::string& space) {
  SpaceSource source;
  try {
    source = ScanSpace(folder, space);
  } catch (const std::exception& e) {
    return {{{}, 0, e.what()}};
  }
  std::vector<Problem> problems;
  ScriptCompiler compiler;
  for (const ScriptBundleSource& bundle : source.script_bundles)
    for (const auto& script : bundle.scripts)
      if (auto problem = compiler.Compile(script.file)) problems.push_back(std::move(*problem));

  SpaceAssets assets;
  std::vector<std::pair<std::shared_ptr<engine::MaterialAsset>, const SourceAsset*>> materials;
  std::map<const SourceAsset*, std::string> bundle_of;
  for (const BundleSource& bundle : source.bundles)
    DecodeBundle(
        bundle,
        [&](const SourceAsset& asset, const std::shared_ptr<engine::Asset>& decoded,
            std::vector<std::uint8_t>) {
          assets.Add(asset.kind, asset.name, bundle.name);
          if (asset.kind == engine::AssetKind::Material) {
            materials.emplace_back(std::static_pointer_cast<engine::MaterialAsset>(decoded),
                                   &asset);
            bundle_of[&asset] = bundle.name;
          }
        },
        [&](const SourceAsset& asset, const std::string& reason) {
          assets.Add(asset.kind, asset.name, bundle.name);  // it exists, broken
          problems.push_back({asset.file, 0, reason});
        });
  for (const auto& [material, asset] : materials)
    CheckMaterial(*material, *asset, VisibleBundles(source, bundle_of[asset]), assets, problems);
  return problems;
}

}  // namespace hallpack
