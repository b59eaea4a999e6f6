// The assets area's script-visible classes: the bundle manager's manifest loading and unloading.
#include <functional>
#include <memory>
#include <string>

#include "assets/resource_manager.h"
#include "scripting/bind/area.h"

HALLSHELL_BINDINGS(assets) {
  using assets::ResourceManager;

  registry.Class<ResourceManager, core::Manager>("ResourceManager")
      .Doc(
          "Owns the loaded asset bundles: Initialize(space, func) loads a space's manifest and "
          "then calls func; bundles are unloaded with their dependencies.")
      .Method("Initialize",
              [](ResourceManager& manager, const std::string& manifestName,
                 std::shared_ptr<core::ScriptFunction> initOK) {
                manager.Initialize(manifestName, [initOK] {
                  if (initOK) initOK->Call({});
                });
              },
              {"manifestName", "initOK"})
      .Method("UnloadAssetBundle", &ResourceManager::UnloadAssetBundle,
              {"pathName", "abName", "isThorough"})
      .Method("UnloadAssetBundles", &ResourceManager::UnloadAssetBundles,
              {"pathName", "isThorough"});
}
