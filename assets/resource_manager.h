#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/asset_host.h"
#include "core/base.h"
#include "core/script_host.h"
#include "engine/bundle/asset.h"
#include "engine/routine.h"

namespace engine {
class Bundle;
class BundleCache;
class BuiltinResources;
class ManifestAsset;
}  // namespace engine

namespace assets {

// Owns every loaded asset bundle: loads each space's manifest, resolves short bundle names,
// loads bundles with their dependencies once however many requests arrive, counts references
// from dependent bundles and unloads bundles with their dependencies. The typed loading
// operations on top queue requests per bundle and fall back to the built-in resources.
class ResourceManager : public core::Manager, public core::AssetHost {
 public:
  // A result: one slot per requested name (empty where not found), or every asset found.
  using Result = std::vector<std::shared_ptr<engine::Asset>>;
  using NativeCallback = std::function<void(const Result&)>;
  using LuaFunction = std::shared_ptr<core::ScriptFunction>;

  struct AssetBundleInfo {
    std::string name;
    std::shared_ptr<engine::Bundle> m_AssetBundle;
    int32_t m_ReferencedCount = 0;
  };
  struct LoadAssetRequest {
    engine::AssetKind assetType;
    std::vector<std::string> assetNames;  // empty: every asset of the type
    LuaFunction luaFunc;
    NativeCallback sharpFunc;
  };

  ResourceManager();
  ~ResourceManager() override;

  // Loads the manifest of a space unless it is loaded, then calls initOK.
  void Initialize(const std::string& manifestName, std::function<void()> initOK) override;
  // The manifest's name of a space's bundle given by short name; empty (with a warning) when
  // the manifest has no such bundle. Throws std::logic_error when the space has no manifest.
  std::string GetRealAssetPath(const std::string& pathName, const std::string& abName);
  // The bundle's record, only when it and every dependency recorded for it are held.
  AssetBundleInfo* GetLoadedAssetBundle(const std::string& abName);
  void UnloadAssetBundle(const std::string& pathName, const std::string& abName,
                         bool isThorough) override;
  void UnloadAssetBundles(const std::string& pathName, bool isThorough);
  // Opens one bundle file synchronously, without manifest or dependencies.
  std::shared_ptr<engine::Bundle> LoadAssetBundle(const std::string& pathName, std::string abname);

  // Asynchronous loads by names, and of every asset of a kind.
  void LoadAsset(engine::AssetKind kind, const std::string& pathName, const std::string& abName,
                 std::vector<std::string> assetNames, NativeCallback action, LuaFunction func);
  void LoadAssets(engine::AssetKind kind, const std::string& pathName, const std::string& abName,
                  NativeCallback action, LuaFunction func);
  // By type name ("GameObject", "Sprite", ...); an unknown or empty name does nothing at all.
  void LoadResource(const std::string& pathName, const std::string& abName,
                    std::vector<std::string> assetNames, const std::string& assetType,
                    NativeCallback action, LuaFunction func);
  void LoadResources(const std::string& pathName, const std::string& abName,
                     const std::string& assetType, NativeCallback action, LuaFunction func);
  // Every built-in sprite at pathName/abName/assetName, synchronously.
  Result LoadResources(const std::string& pathName, const std::string& abName,
                       const std::string& assetName);

  // The built-in resources at pathName/abName/assetName, and every one under pathName/abName.
  std::shared_ptr<engine::Asset> LoadAssetByResources(engine::AssetKind kind,
                                                      const std::string& pathName,
                                                      const std::string& abName,
                                                      const std::string& assetName);
  Result LoadAssetsByResources(engine::AssetKind kind, const std::string& pathName,
                               const std::string& abName);
  // Synchronous loads from a bundle file opened with LoadAssetBundle; the second ignores
  // assetname.
  std::shared_ptr<engine::Asset> LoadAssetNow(engine::AssetKind kind, const std::string& pathName,
                                              const std::string& abname,
                                              const std::string& assetname) override;
  Result LoadAssetsNow(engine::AssetKind kind, const std::string& pathName,
                       const std::string& abname, const std::string& assetname);

  // The type names of the loaders, and the typed loader families ("LoadPrefab", ...).
  static std::optional<engine::AssetKind> KindFromTypeName(const std::string& typeName);
  static const std::vector<std::pair<std::string, engine::AssetKind>>& TypedLoaderFamilies();

  // The manifest of a loaded space, or nullptr.
  const engine::ManifestAsset* Manifest(const std::string& space) const;

 private:
  void Request(const std::string& pathName, const std::string& bundle, LoadAssetRequest request);
  engine::Routine LoadingTask(std::string pathName, std::string bundle, engine::AssetKind kind);
  engine::Routine BundleTask(std::string pathName, std::string bundle, engine::AssetKind kind,
                             bool dependency);
  void Release(const std::string& bundle, bool isThorough);
  void ReleaseDependencies(const std::string& bundle, bool isThorough);
  void OnManifestLoaded(const std::string& space, const Result& result,
                        const std::function<void()>& initOK);
  std::string DevelopmentBundle(const std::string& pathName, const std::string& abName) const;
  static void CallBack(const Result& result, NativeCallback& action, LuaFunction& func);

  std::string m_BaseDownloadingURL;
  std::map<std::string, std::vector<std::string>> m_Dependencies;
  std::map<std::string, AssetBundleInfo> m_LoadedAssetBundles;
  std::map<std::string, std::vector<LoadAssetRequest>> m_LoadRequests;
  std::map<std::string, std::shared_ptr<engine::ManifestAsset>> m_AssetBundleManifest;
  std::map<std::string, std::vector<std::string>> m_AllManifest;

  std::unique_ptr<engine::BundleCache> cache_;
  std::unique_ptr<engine::BuiltinResources> builtin_;
};

// Base's accessor of "ResourceManager", cached per component.
inline ResourceManager* ResManager(core::Base& base) {
  return base.Cached<ResourceManager>("ResourceManager");
}

}  // namespace assets
