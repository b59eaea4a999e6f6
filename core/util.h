#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/script_host.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {
class SpriteAsset;
}  // namespace engine

namespace core {

// Class-wide helpers for the shell and the scripts: content locations, digests, sizes, time
// stamps, conversions, scene-object lookups, the transform family and by-name calls into Lua.
class Util {
 public:
  // Locations and content.
  static std::string DataPath();
  static std::string AppContentPath();
  static std::string GetRelativePath();
  static std::vector<std::string> LocalGameList();
  static std::string GetFileText(const std::string& path);
  // Size of a file, or of everything inside a folder; throws for anything else.
  static int64_t FileSize(const std::string& filePath);
  static float DirectorySize(const std::string& filePath);
  static std::vector<std::string> GetFiles(const std::string& dir);

  // Digests, 32 lower-case hexadecimal characters.
  static std::string MD5(const std::string& source);
  // Throws std::runtime_error("md5file() fail, error:" + reason) when the file cannot be read.
  static std::string md5file(const std::string& file);
  static std::string md5Directory(const std::string& path, bool bRecursive);
  static void listTreeShow(const std::string& path, std::string& text, bool bRecursive);
  static void calcFilesMD5(const std::vector<std::string>& files, std::string& text);

  // Time stamps.
  static int64_t GetTime();
  static int64_t GetUnix();

  // Conversions and random numbers. Conversions throw std::invalid_argument or
  // std::out_of_range for values that have no such number.
  static int32_t Int(const ScriptValue& o);
  static int64_t Long(const ScriptValue& o);
  static float Float(const ScriptValue& o);
  static int32_t RandomInt(int32_t min, int32_t max);
  static float RandomFloat(float min, float max);
  static std::string Uid(const std::string& uid);

  // Scene objects; each accepts the object or its transform.
  static engine::SceneObject* Child(engine::SceneObject* go, const std::string& subnode);
  static engine::SceneObject* Child(engine::Transform* go, const std::string& subnode);
  static engine::SceneObject* Peer(engine::SceneObject* go, const std::string& subnode);
  static engine::SceneObject* Peer(engine::Transform* go, const std::string& subnode);
  template <class T>
  static T* Get(engine::SceneObject* go, const std::string& subnode);
  template <class T>
  static T* Add(engine::SceneObject* go);
  static void ClearChild(engine::Transform* go);
  // Every sprite of the built-in resources directly inside the folder `name`, sorted by path.
  static std::vector<std::shared_ptr<engine::SpriteAsset>> ResourcesLoadSprite(
      const std::string& name);

  // The transform family.
  static void SetPos(engine::Transform* t, const glm::vec3& v);
  static void SetLocalPos(engine::Transform* t, const glm::vec3& v);
  static void SetScale(engine::Transform* t, const glm::vec3& v);
  // A vector is a direction to look along; SetRotationEuler takes angles in degrees.
  static void SetRotation(engine::Transform* t, const glm::vec3& direction);
  static void SetRotationEuler(engine::Transform* t, const glm::vec3& degrees);
  static void SetLocalRotation(engine::Transform* t, const glm::vec3& direction);
  static void SetLocalRotationEuler(engine::Transform* t, const glm::vec3& degrees);
  static void Rotate(engine::Transform* t, const glm::vec3& degrees);
  static void SetLocalEulerAngles(engine::Transform* t, const glm::vec3& degrees);

  // Calling Lua.
  static std::optional<ScriptValues> CallMethod(const std::string& module, const std::string& func,
                                                const ScriptValues& args);
  static void PushLuaFunctionCallRunInDelay(double delayed, std::shared_ptr<ScriptFunction> func,
                                            ScriptValue param);

  // Environment.
  static bool NetAvailable();
  static bool IsWifi();
  static void ClearMemory();
  static void Log(const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);
  static bool CheckEnvironment() { return true; }
  static int CheckRuntimeFile();
  static void Kill(const std::string& path) {}

  // The folder of generated binding sources that CheckRuntimeFile looks for.
  static std::string GeneratedBindingsFolder();
};

template <class T>
T* Util::Get(engine::SceneObject* go, const std::string& subnode) {
  engine::SceneObject* found = Child(go, subnode);
  return found ? found->GetComponent<T>() : nullptr;
}

template <class T>
T* Util::Add(engine::SceneObject* go) {
  if (!go) return nullptr;
  for (T* existing : go->GetComponents<T>()) engine::World::Get().Destroy(existing);
  return go->AddComponent<T>();
}

}  // namespace core
