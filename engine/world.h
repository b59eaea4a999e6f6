#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/clock.h"
#include "engine/scene_object.h"
#include "engine/scheduler.h"

namespace engine {

// The running scene: every scene object, the behaviours in creation order, the frame clock, the
// routine scheduler, deferred destroys, scene changes and application notifications.
class World {
 public:
  static World& Get();

  Clock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }

  // Destroys a scene object (with its children) or a component at the end of the frame.
  void Destroy(Object* object);
  // Copies a scene object and its children; the copy's name gets the suffix "(Clone)".
  SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);

  // Keeps a root object (and its children) alive across scene changes.
  void KeepAlive(SceneObject* object);
  bool IsKeptAlive(const SceneObject* object) const;
  // Replaces the scene: destroys every object not kept alive, runs `build`, then raises the
  // scene-loaded notification with the build index to behaviours and listeners.
  void LoadScene(int build_index, const std::function<void()>& build);
  int scene_build_index() const { return scene_build_index_; }
  int AddSceneLoadedListener(std::function<void(int)> listener);
  void RemoveSceneLoadedListener(int id);

  // The first active object with that name, or nullptr.
  SceneObject* FindObject(const std::string& name) const;
  // The first active object with that tag, or nullptr.
  SceneObject* FindObjectWithTag(const std::string& tag) const;
  const std::vector<Transform*>& root_transforms() const { return roots_; }

  // Application notifications delivered to behaviours on active objects.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  bool paused() const { return paused_; }
  // Asks the loop to stop; on the way out, behaviours get the quit notification and every
  // object is destroyed (Shutdown).
  void RequestQuit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  void Shutdown();

  size_t object_count() const { return objects_.size(); }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Behaviour;
  friend class Loop;
  World();
  ~World();

  SceneObject* Adopt(std::shared_ptr<SceneObject> object, Transform* parent);
  void AddRoot(SceneObject* object);
  void RemoveRoot(SceneObject* object);
  std::vector<Transform*>& root_transforms_mutable() { return roots_; }
  void Register(Behaviour* behaviour);
  void Unregister(Behaviour* behaviour);
  template <class Fn>
  void ForEachBehaviour(Fn&& fn);
  SceneObject* CloneTree(const SceneObject& original, Transform* parent,
                         std::vector<Component*>& copies);

  // Frame phases, called by the Loop. The first-frame hook runs before a behaviour's first
  // fixed step or frame, whichever comes first.
  void RunFirstFrameHooks();
  void RunFixedStep();
  void RunFrame();
  void RunLateFrame();
  void RunGui();
  void RunEndOfFrame();
  void FlushDestroys();
  void DestroyNow(SceneObject* object);
  void DestroyComponentNow(Component* component);

  Clock clock_;
  Scheduler scheduler_;
  std::unordered_map<const SceneObject*, std::shared_ptr<SceneObject>> objects_;
  std::vector<Transform*> roots_;
  std::vector<Behaviour*> behaviours_;  // creation order; destroyed slots are null until compacted
  size_t null_slots_ = 0;
  std::vector<Ref<Object>> destroy_queue_;
  std::vector<const SceneObject*> kept_alive_;
  std::vector<std::pair<int, std::function<void(int)>>> scene_listeners_;
  int next_listener_id_ = 1;
  int scene_build_index_ = 0;
  bool paused_ = false;
  bool quit_requested_ = false;
};

}  // namespace engine
