#pragma once

#include <optional>
#include <string>

namespace scripting {

// Where a space's list of script bundles comes from in bundle mode: the text asset
// space + "LuaBundleConfig" in the space's bundle "config". The host depends on this interface
// only, so tests can serve the list from files and the application from the asset manager.
class ScriptBundleConfig {
 public:
  virtual ~ScriptBundleConfig() = default;
  // The configuration text, loaded synchronously, or nullopt when the asset is missing.
  virtual std::optional<std::string> Load(const std::string& space) = 0;
  // Releases the configuration bundle once its list has been processed.
  virtual void Release(const std::string& space) = 0;
};

// The application's source: the asset manager registered as "ResourceManager".
class ResourceManagerBundleConfig : public ScriptBundleConfig {
 public:
  std::optional<std::string> Load(const std::string& space) override;
  void Release(const std::string& space) override;
};

}  // namespace scripting
