#include "assets/resource_manager.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/app_const.h"
#include "core/damaged_space.h"
#include "core/util.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/bundle.h"
#include "engine/bundle/bundle_cache.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace assets {
namespace {

using engine::AssetKind;

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string WithExtension(std::string name) {
  // A name that already ends in the extension is kept, so applying this twice gives the same
  // result as applying it once.
  return EndsWith(name, core::AppConst::ExtName) ? name : name + core::AppConst::ExtName;
}

// Space and bundle names come from scripts; one that would leave the content folder is refused
// with an error, as a bundle that cannot be opened.
bool SafeBundleName(const std::string& pathName, const std::string& bundle) {
  // Both parts are joined just as BundleTask and LoadAssetBundle join them, so the check sees the
  // whole relative path that would be opened.
  const std::string name = pathName + "/" + bundle;
  const std::string reason = engine::UnsafeRelativePathReason(name);
  if (reason.empty()) return true;
  engine::Log::Error("the bundle " + name + " is refused: " + reason);
  return false;
}

}  // namespace

// The persistent folder is read once, here, so the paths have to be set up before the manager is
// constructed.
ResourceManager::ResourceManager()
    : cache_(std::make_unique<engine::BundleCache>(engine::Paths::Get().persistent_folder() +
                                                   "/cache/bundles")),
      builtin_(
          std::make_unique<engine::BuiltinResources>(engine::BuiltinResources::DefaultRoot())) {}

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete BundleCache and BuiltinResources types, which the header only forward-declares.
ResourceManager::~ResourceManager() = default;

const std::vector<std::pair<std::string, AssetKind>>& ResourceManager::TypedLoaderFamilies() {
  static const std::vector<std::pair<std::string, AssetKind>> families = {
      {"LoadPrefab", AssetKind::Template},
      {"LoadTxt", AssetKind::Text},
      {"LoadImage", AssetKind::Texture},
      {"LoadSprite", AssetKind::Sprite},
      {"LoadAtlas", AssetKind::SpriteAtlas},
      {"LoadMaterial", AssetKind::Material},
      {"LoadAnimatorController", AssetKind::AnimatorController},
      {"LoadAudio", AssetKind::AudioClip},
  };
  return families;
}

std::optional<AssetKind> ResourceManager::KindFromTypeName(const std::string& typeName) {
  static const std::map<std::string, AssetKind> table = {
      {"GameObject", AssetKind::Template},
      {"AudioClip", AssetKind::AudioClip},
      {"TextAsset", AssetKind::Text},
      {"Texture2D", AssetKind::Texture},
      {"Sprite", AssetKind::Sprite},
      {"SpriteAtlas", AssetKind::SpriteAtlas},
      {"Material", AssetKind::Material},
      {"RuntimeAnimatorController", AssetKind::AnimatorController},
      {"Font", AssetKind::Font},
      {"SkeletonData", AssetKind::Skeleton},
  };
  auto it = table.find(typeName);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// The manifest stays owned by the map. Entries are added and never erased by this class, so the
// pointer is good for the manager's lifetime.
const engine::ManifestAsset* ResourceManager::Manifest(const std::string& space) const {
  auto it = m_AssetBundleManifest.find(space);
  return it == m_AssetBundleManifest.end() ? nullptr : it->second.get();
}

void ResourceManager::Initialize(const std::string& manifestName, std::function<void()> initOK) {
  // BundleTask puts this prefix before every location it opens, so it is set before the manifest
  // request below is queued.
  m_BaseDownloadingURL = core::Util::GetRelativePath();
  if (m_AssetBundleManifest.count(manifestName)) {
    if (initOK) initOK();
    return;
  }
  // The fields follow the struct's order, script callback before native one. The lambda copies the
  // name and initOK because it can run after Initialize has returned.
  LoadAssetRequest request{AssetKind::Manifest,
                           {std::string(engine::kManifestAssetName)},
                           nullptr,
                           [this, manifestName, initOK](const Result& result) {
                             OnManifestLoaded(manifestName, result, initOK);
                           }};
  Request(manifestName, manifestName + core::AppConst::ExtName, std::move(request));
}

void ResourceManager::OnManifestLoaded(const std::string& space, const Result& result,
                                       const std::function<void()>& initOK) {
  // An empty result, a null slot and an asset of another type all end up as a null manifest, since
  // dynamic_pointer_cast passes null through.
  auto manifest =
      result.empty() ? nullptr : std::dynamic_pointer_cast<engine::ManifestAsset>(result[0]);
  if (!manifest) {
    // Without a manifest the space stays without one: no entry is made and initOK is not
    // called, exactly as when the manifest bundle cannot be opened.
    engine::Log::Error("the manifest bundle of " + space + " holds no manifest");
    core::SetLocalFileListAside(space, "the manifest bundle of " + space + " holds no manifest");
    return;
  }
  // Two Initialize calls for one space can both be queued before the manifest arrives. Both then
  // come here; emplace keeps the first entry, and each call still gets its initOK.
  m_AssetBundleManifest.emplace(space, manifest);
  m_AllManifest.emplace(space, manifest->bundle_names());
  if (initOK) initOK();
}

// Matches on the last path segment of the manifest's entries. For space "Lobby" and name "Main"
// the key is "lobby_main" plus the extension, and an entry "ui/lobby_main" plus the extension is
// returned whole, folder included.
std::string ResourceManager::GetRealAssetPath(const std::string& pathName,
                                              const std::string& abName) {
  // The manifest bundle's own name passes unchanged, before any lowering or lookup, because it has
  // to resolve while the space has no manifest yet.
  if (abName == pathName + core::AppConst::ExtName) return abName;
  const std::string name = WithExtension(Lower(abName));
  // A name with a folder counts as a full manifest name already: it is lowered and given the
  // extension, but not checked against the manifest.
  if (name.find('/') != std::string::npos) return name;
  const std::string key = Lower(pathName) + "_" + name;
  auto all = m_AllManifest.find(pathName);
  if (all == m_AllManifest.end())
    throw std::logic_error("the manifest of " + pathName + " is not loaded; call Initialize first");
  for (const std::string& entry : all->second) {
    const size_t slash = entry.rfind('/');
    if ((slash == std::string::npos ? entry : entry.substr(slash + 1)) == key) return entry;
  }
  engine::Log::Warning("This AssetBundle does not exist. Name \xef\xbc\x9a" + key);
  // LoadAsset and LoadAssets read the empty name as a signal to try the built-in resources;
  // UnloadAssetBundle reads it as nothing to do.
  return {};
}

void ResourceManager::Request(const std::string& pathName, const std::string& bundle,
                              LoadAssetRequest request) {
  // An existing list means a LoadingTask is already under way for this bundle. Joining it is
  // enough, as the task rereads the list until it is used up.
  if (auto it = m_LoadRequests.find(bundle); it != m_LoadRequests.end()) {
    it->second.push_back(std::move(request));
    return;
  }
  // The kind is copied out before the request is moved away. The first request's kind decides how
  // the bundle is opened for everyone who joins later.
  const AssetKind kind = request.assetType;
  // The list must exist before the task starts: the task finds its work there, and later requests
  // recognise a load in progress by it.
  m_LoadRequests[bundle].push_back(std::move(request));
  StartRoutine(LoadingTask(pathName, bundle, kind));
}

// The strings are taken by value so that they live in the coroutine's frame; references to the
// caller's strings could dangle after the first suspension.
engine::Routine ResourceManager::LoadingTask(std::string pathName, std::string bundle,
                                             AssetKind kind) {
  AssetBundleInfo* info = GetLoadedAssetBundle(bundle);
  if (!info) {
    co_await BundleTask(pathName, bundle, kind, false);
    // BundleTask reports failure only by leaving no record, so the lookup is repeated. It also
    // fails when a recorded dependency is not held.
    info = GetLoadedAssetBundle(bundle);
    if (!info) {
      // Dropping the list discards every queued request without calling its callbacks, and lets a
      // later request start a new task.
      m_LoadRequests.erase(bundle);
      engine::Log::Warning("OnLoadAsset--->>>" + bundle);
      if (kind == AssetKind::Manifest)
        core::SetLocalFileListAside(
            pathName, "the manifest bundle " + bundle + " of " + pathName + " cannot be opened");
      co_return;
    }
  }
  // This shared pointer keeps the bundle object alive across the waits below, and info is not used
  // after this point.
  std::shared_ptr<engine::Bundle> loaded = info->m_AssetBundle;
  // Requests may join the list while we wait, so the length is read anew each time.
  for (size_t i = 0;; ++i) {
    auto pending = m_LoadRequests.find(bundle);
    if (pending == m_LoadRequests.end() || i >= pending->second.size()) break;
    // The request is moved out because a push_back during a wait can reallocate the vector and
    // invalidate a reference into it. Its emptied slot stays, so the index remains right: with two
    // requests queued and a third arriving while i is 1, the size becomes 3 and i = 2 serves it.
    LoadAssetRequest request = std::move(pending->second[i]);
    Result result;
    if (!request.assetNames.empty()) {
      // Names are loaded one after another, which keeps result slots in the order of the requested
      // names.
      for (const std::string& name : request.assetNames) {
        auto load = loaded->LoadAsync(request.assetType, name);
        co_await engine::Completion(load);
        result.push_back(load->result());
      }
    } else {
      auto load = loaded->LoadAllAsync(request.assetType);
      co_await engine::Completion(load);
      result = load->result();
    }
    // A callback may request from this same bundle again; the new request joins the list and the
    // next round serves it.
    CallBack(result, request.sharpFunc, request.luaFunc);
  }
  // Nothing suspends between the loop's last size check and this erase, so no request can slip in
  // and be lost.
  m_LoadRequests.erase(bundle);
}

// Opens one bundle, dependencies first, and records it on success. It calls itself for
// dependencies, which are awaited in turn, so the bundle itself is opened after them.
engine::Routine ResourceManager::BundleTask(std::string pathName, std::string bundle,
                                            AssetKind kind, bool dependency) {
  if (!SafeBundleName(pathName, bundle)) co_return;
  const std::string location = m_BaseDownloadingURL + pathName + "/" + bundle;
  std::shared_ptr<engine::BundleOpen> open;
  if (kind == AssetKind::Manifest) {
    // A manifest bundle is opened directly, since the hash and the dependency list used in the
    // other branch come from a manifest.
    open = engine::Bundle::OpenAsync(location);
  } else {
    const engine::ManifestAsset* manifest = Manifest(pathName);
    const std::vector<std::string> dependencies =
        manifest ? manifest->AllDependencies(bundle) : std::vector<std::string>{};
    // The dependency list is recorded once per dependent, so references are taken once and
    // ReleaseDependencies can give them back once. From here on GetLoadedAssetBundle reports the
    // bundle only when all of these are held.
    if (!dependencies.empty() && !m_Dependencies.count(bundle)) {
      m_Dependencies[bundle] = dependencies;
      for (const std::string& dependency_name : dependencies) {
        if (auto held = m_LoadedAssetBundles.find(dependency_name);
            held != m_LoadedAssetBundles.end()) {
          ++held->second.m_ReferencedCount;
        } else if (!m_LoadRequests.count(dependency_name)) {
          co_await BundleTask(pathName, dependency_name, kind, true);
        }
      }
    }
    open = cache_->OpenAsync(location, manifest ? manifest->Hash(bundle) : std::string());
  }
  co_await engine::Completion(open);
  const engine::BundleOpenResult& opened = open->result();
  if (!opened.error.empty()) {
    engine::Log::Error(location);
    engine::Log::Error(opened.error);
    co_return;
  }
  // The same bundle may have been recorded while this task waited, for instance by the synchronous
  // LoadAssetBundle. The existing record is kept, because replacing it would lose its reference
  // count.
  if (!m_LoadedAssetBundles.count(bundle) && opened.bundle) {
    // The count covers dependents only: a bundle opened as a dependency starts at 1 for the one
    // that needed it, a directly requested one at 0.
    m_LoadedAssetBundles[bundle] = AssetBundleInfo{bundle, opened.bundle, dependency ? 1 : 0};
  }
}

// The pointer refers into a std::map, so inserting other bundles leaves it valid; erasing this
// bundle's entry does not.
ResourceManager::AssetBundleInfo* ResourceManager::GetLoadedAssetBundle(const std::string& abName) {
  auto it = m_LoadedAssetBundles.find(abName);
  if (it == m_LoadedAssetBundles.end()) return nullptr;
  if (auto deps = m_Dependencies.find(abName); deps != m_Dependencies.end())
    for (const std::string& dependency : deps->second)
      if (!m_LoadedAssetBundles.count(dependency)) return nullptr;
  return &it->second;
}

void ResourceManager::UnloadAssetBundle(const std::string& pathName, const std::string& abName,
                                        bool isThorough) {
  const std::string bundle = GetRealAssetPath(pathName, abName);
  if (bundle.empty()) return;
  engine::Log::Info(std::to_string(m_LoadedAssetBundles.size()) +
                    " assetbundle(s) in memory before unloading " + bundle);
  // The bundle goes before its dependencies: once a dependency is gone, GetLoadedAssetBundle
  // returns null for the bundle and Release would leave it in memory.
  Release(bundle, isThorough);
  ReleaseDependencies(bundle, isThorough);
  engine::Log::Info(std::to_string(m_LoadedAssetBundles.size()) +
                    " assetbundle(s) in memory after unloading " + bundle);
}

void ResourceManager::Release(const std::string& bundle, bool isThorough) {
  AssetBundleInfo* info = GetLoadedAssetBundle(bundle);
  if (!info) return;
  // With two dependents a shared bundle stands at 2: the first release leaves 1 and keeps it, the
  // second reaches 0 and unloads it. A directly loaded bundle goes from 0 to -1 and is unloaded at
  // once.
  if (--info->m_ReferencedCount > 0) return;
  // A LoadingTask may still be reading assets from this bundle, so it stays in memory while its
  // request list exists.
  if (m_LoadRequests.count(bundle)) return;
  info->m_AssetBundle->Unload(isThorough);
  m_LoadedAssetBundles.erase(bundle);
  engine::Log::Info(bundle + " has been unloaded successfully  " +
                    (m_LoadedAssetBundles.count(bundle) ? "True" : "False"));
}

// Gives back one reference on each recorded dependency, then forgets the list, so that a later
// load records and counts them afresh. A bundle without a list is left alone.
void ResourceManager::ReleaseDependencies(const std::string& bundle, bool isThorough) {
  auto deps = m_Dependencies.find(bundle);
  if (deps == m_Dependencies.end()) return;
  const std::vector<std::string> dependencies = deps->second;
  for (const std::string& dependency : dependencies) Release(dependency, isThorough);
  m_Dependencies.erase(bundle);
}

void ResourceManager::UnloadAssetBundles(const std::string& pathName, bool isThorough) {
  engine::Log::Info(std::to_string(m_LoadedAssetBundles.size()) + " assetbundle(s) in memory ");
  std::vector<std::pair<std::string, int32_t>> held;
  // Names and counts are copied because Release erases from the map, which would invalidate an
  // iterator standing on the erased entry.
  for (auto& [name, info] : m_LoadedAssetBundles) held.emplace_back(name, info.m_ReferencedCount);
  // Lowest counts go first, so bundles that nothing depends on are released before the ones they
  // need. Equal counts keep the map's name order.
  std::stable_sort(held.begin(), held.end(), [](auto& a, auto& b) { return a.second < b.second; });
  const std::string space = Lower(pathName);
  for (auto& [name, count] : held) {
    // A bundle is taken to belong to the space when its name contains the lowered space name at
    // any position.
    if (name.find(space) == std::string::npos) continue;
    Release(name, isThorough);
    ReleaseDependencies(name, isThorough);
  }
  engine::Log::Info(std::to_string(m_LoadedAssetBundles.size()) + " assetbundle(s) in memory ");
}

std::shared_ptr<engine::Bundle> ResourceManager::LoadAssetBundle(const std::string& pathName,
                                                                 std::string abname) {
  abname = WithExtension(std::move(abname));
  // A bundle that is already held is returned as it is, whichever way it was loaded, and its
  // reference count does not change.
  if (auto it = m_LoadedAssetBundles.find(abname); it != m_LoadedAssetBundles.end())
    return it->second.m_AssetBundle;
  if (!SafeBundleName(pathName, abname)) return nullptr;
  const std::string file = core::Util::DataPath() + pathName + "/" + abname;
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing. A missing file gives null
  // without a log line, while a file that fails to open is logged below.
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  engine::BundleOpenResult opened = engine::Bundle::OpenFile(file);
  if (!opened.bundle) {
    engine::Log::Error(opened.error);
    return nullptr;
  }
  m_LoadedAssetBundles[abname] = AssetBundleInfo{abname, opened.bundle, 0};
  return opened.bundle;
}

void ResourceManager::CallBack(const Result& result, NativeCallback& action, LuaFunction& func) {
  if (action) {
    // Each callback is moved out and cleared before it is called, so it runs at most once. The
    // explicit null matters because a moved-from std::function is left in an unspecified state.
    auto native = std::move(action);
    action = nullptr;
    native(result);
  }
  if (func) {
    auto lua = std::move(func);
    func = nullptr;
    // The script gets its own copy of the result, wrapped in std::any, so it does not depend on
    // the caller's vector staying alive.
    lua->Call({core::ScriptValue{std::any(Result(result))}});
  }
}

std::string ResourceManager::DevelopmentBundle(const std::string& pathName,
                                               const std::string& abName) const {
  // For "Lobby" and "main" this gives "lobby_main"; LoadAssetBundle adds the extension.
  return Lower(pathName) + "_" + abName;
}

void ResourceManager::LoadAsset(AssetKind kind, const std::string& pathName,
                                const std::string& abName, std::vector<std::string> assetNames,
                                NativeCallback action, LuaFunction func) {
  // Manifests skip this branch and load from their bundle even in debug mode. Everything else is
  // answered synchronously, so the callbacks run before LoadAsset returns.
  if (core::AppConst::DebugMode && kind != AssetKind::Manifest) {
    Result found;
    for (const std::string& name : assetNames) {
      auto asset = LoadAssetByResources(kind, pathName, abName, name);
      // Built-in resources are used only if they hold every name. With three names and the second
      // missing, found has size 1, so it is cleared and all three are loaded from the bundle file
      // instead.
      if (!asset) break;
      found.push_back(asset);
    }
    if (found.size() != assetNames.size()) {
      found.clear();
      auto bundle = LoadAssetBundle(pathName, DevelopmentBundle(pathName, abName));
      for (const std::string& name : assetNames) {
        if (!bundle) {
          engine::Log::Error("pathName:" + pathName + ",abName:" + abName + ",assetNames:" + name +
                             " is not found");
          // The null slot keeps results lined up with the requested names.
          found.push_back(nullptr);
          continue;
        }
        found.push_back(bundle->Load(kind, name));
      }
    }
    CallBack(found, action, func);
    return;
  }
  const std::string bundle = GetRealAssetPath(pathName, abName);
  if (bundle.empty()) {
    Result found;
    for (const std::string& name : assetNames)
      found.push_back(LoadAssetByResources(kind, pathName, abName, name));
    CallBack(found, action, func);
    return;
  }
  // The script callback comes before the native one here, following LoadAssetRequest's field order
  // rather than this method's parameter order.
  Request(pathName, bundle, {kind, std::move(assetNames), std::move(func), std::move(action)});
}

void ResourceManager::LoadAssets(AssetKind kind, const std::string& pathName,
                                 const std::string& abName, NativeCallback action,
                                 LuaFunction func) {
  if (core::AppConst::DebugMode && kind != AssetKind::Manifest) {
    Result found = LoadAssetsByResources(kind, pathName, abName);
    if (found.empty()) {
      auto bundle = LoadAssetBundle(pathName, DevelopmentBundle(pathName, abName));
      if (!bundle) {
        engine::Log::Error("pathName:" + pathName + ",abName:" + abName + " is not found");
        return;
      }
      found = bundle->LoadAll(kind);
    }
    CallBack(found, action, func);
    return;
  }
  const std::string bundle = GetRealAssetPath(pathName, abName);
  if (bundle.empty()) {
    Result found = LoadAssetsByResources(kind, pathName, abName);
    CallBack(found, action, func);
    return;
  }
  // The empty name list is what makes LoadingTask load every asset of the kind.
  Request(pathName, bundle, {kind, {}, std::move(func), std::move(action)});
}

void ResourceManager::LoadResource(const std::string& pathName, const std::string& abName,
                                   std::vector<std::string> assetNames,
                                   const std::string& assetType, NativeCallback action,
                                   LuaFunction func) {
  if (auto kind = KindFromTypeName(assetType))
    LoadAsset(*kind, pathName, abName, std::move(assetNames), std::move(action), std::move(func));
}

void ResourceManager::LoadResources(const std::string& pathName, const std::string& abName,
                                    const std::string& assetType, NativeCallback action,
                                    LuaFunction func) {
  if (auto kind = KindFromTypeName(assetType))
    LoadAssets(*kind, pathName, abName, std::move(action), std::move(func));
}

ResourceManager::Result ResourceManager::LoadResources(const std::string& pathName,
                                                       const std::string& abName,
                                                       const std::string& assetName) {
  return builtin_->LoadAllIn(pathName + "/" + abName + "/" + assetName, AssetKind::Sprite);
}

std::shared_ptr<engine::Asset> ResourceManager::LoadAssetByResources(AssetKind kind,
                                                                     const std::string& pathName,
                                                                     const std::string& abName,
                                                                     const std::string& assetName) {
  return builtin_->Load(kind, pathName + "/" + abName + "/" + assetName);
}

ResourceManager::Result ResourceManager::LoadAssetsByResources(AssetKind kind,
                                                               const std::string& pathName,
                                                               const std::string& abName) {
  return builtin_->LoadAllIn(pathName + "/" + abName, kind);
}

std::shared_ptr<engine::Asset> ResourceManager::LoadAssetNow(AssetKind kind,
                                                             const std::string& pathName,
                                                             const std::string& abname,
                                                             const std::string& assetname) {
  // The opened bundle stays recorded after this call, so later loads from it reuse it until it is
  // unloaded.
  auto bundle = LoadAssetBundle(pathName, abname);
  return bundle ? bundle->Load(kind, assetname) : nullptr;
}

ResourceManager::Result ResourceManager::LoadAssetsNow(AssetKind kind, const std::string& pathName,
                                                       const std::string& abname,
                                                       const std::string& assetname) {
  auto bundle = LoadAssetBundle(pathName, abname);
  return bundle ? bundle->LoadAll(kind) : Result{};
}

}  // namespace assets
