#include "engine/world.h"

#include <algorithm>

#include "engine/hooks.h"

namespace engine {

World& World::Get() {
  static World world;
  return world;
}

// clock_ is declared before scheduler_, so it is already constructed when it is passed here; keep
// that member order.
World::World() : scheduler_(clock_) {}

World::~World() {
  // Objects go first, while every other member is intact: their destructors (a Lua host
  // closing its state, say) may still call back into the world.
  auto objects = std::move(objects_);
  objects.clear();
}

SceneObject* World::Adopt(std::shared_ptr<SceneObject> object, Transform* parent) {
  // Taken before the move below, which leaves object empty.
  SceneObject* raw = object.get();
  objects_.emplace(raw, std::move(object));
  if (parent) {
    raw->transform_->parent_ = parent;
    parent->children_.push_back(raw->transform_);
  } else {
    roots_.push_back(raw->transform_);
  }
  return raw;
}

void World::AddRoot(SceneObject* object) {
  roots_.push_back(&object->transform());
}

void World::RemoveRoot(SceneObject* object) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), &object->transform()), roots_.end());
}

void World::Register(Behaviour* behaviour) {
  behaviour->registry_slot_ = static_cast<int>(behaviours_.size());
  behaviours_.push_back(behaviour);
}

// Blanks the slot instead of erasing it, so the slot numbers of the other behaviours and the index
// of a running pass stay right. A second call finds -1 and does nothing.
void World::Unregister(Behaviour* behaviour) {
  if (behaviour->registry_slot_ < 0) return;
  behaviours_[behaviour->registry_slot_] = nullptr;
  behaviour->registry_slot_ = -1;
  ++null_slots_;
}

template <class Fn>
void World::ForEachBehaviour(Fn&& fn) {
  // Behaviours added during the pass wait for the next one.
  const size_t count = behaviours_.size();
  // Walks by index because a hook may register behaviours, and growth of the vector would
  // invalidate iterators.
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && !b->destroy_queued_ && b->active_and_enabled()) fn(b);
  }
}

void World::RunFirstFrameHooks() {
  ForEachBehaviour([](Behaviour* b) {
    if (!b->first_frame_ran_) {
      // Set before the hook runs, so a pass started from inside OnFirstFrame does not call it
      // again.
      b->first_frame_ran_ = true;
      RunHook(*b, "first frame", [&] { b->OnFirstFrame(); });
    }
  });
}

void World::RunFixedStep() {
  RunFirstFrameHooks();
  ForEachBehaviour([](Behaviour* b) {
    // A behaviour registered during the first-frame pass still has the flag unset, so it sits out
    // this step rather than run ahead of its OnFirstFrame.
    if (b->first_frame_ran_) RunHook(*b, "fixed step", [&] { b->OnFixedStep(); });
  });
}

void World::RunFrame() {
  RunFirstFrameHooks();
  ForEachBehaviour([](Behaviour* b) {
    if (b->first_frame_ran_) RunHook(*b, "frame", [&] { b->OnFrame(); });
  });
}

void World::RunLateFrame() {
  ForEachBehaviour([](Behaviour* b) {
    if (b->first_frame_ran_) RunHook(*b, "late frame", [&] { b->OnLateFrame(); });
  });
}

void World::RunGui() {
  // Has no first_frame_ran_ test, unlike the frame phases, so OnGui can come before OnFirstFrame.
  ForEachBehaviour([](Behaviour* b) { RunHook(*b, "gui", [&] { b->OnGui(); }); });
}

void World::SetPaused(bool paused) {
  paused_ = paused;
  ForEachBehaviour([&](Behaviour* b) { RunHook(*b, "pause", [&] { b->OnPause(paused); }); });
}

void World::SetFocused(bool focused) {
  ForEachBehaviour([&](Behaviour* b) { RunHook(*b, "focus", [&] { b->OnFocus(focused); }); });
}

void World::Destroy(Object* object) {
  if (!object || object->destroyed()) return;
  if (auto* component = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(component)) {
      Log::Warning("a transform cannot be destroyed on its own; destroy its scene object");
      return;
    }
    // Takes the component out of hook passes and cloning at once. A scene object gets no such mark
    // here, so its behaviours go on receiving hooks until the flush.
    component->destroy_queued_ = true;
  }
  destroy_queue_.emplace_back(object);
}

void World::FlushDestroys() {
  // A destroy hook may queue further destroys; they happen in the same pass.
  while (!destroy_queue_.empty()) {
    // Moved to a local because a Destroy called from a hook appends to destroy_queue_, which would
    // invalidate this loop's iterators.
    auto queue = std::move(destroy_queue_);
    destroy_queue_.clear();
    for (auto& ref : queue) {
      Object* object = ref.get();
      if (!object) continue;
      if (auto* scene_object = dynamic_cast<SceneObject*>(object)) {
        DestroyNow(scene_object);
      } else if (auto* component = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(component);
      }
    }
  }
  // Compacts only when there are more than 64 blanks and they fill over half the registry: 65
  // blanks in 129 slots qualify (130 > 129), in 130 slots they do not. The survivors move, so
  // their slot numbers are rewritten.
  if (null_slots_ > 64 && null_slots_ * 2 > behaviours_.size()) {
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr),
                      behaviours_.end());
    for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->registry_slot_ = int(i);
    null_slots_ = 0;
  }
}

// The order matters: scheduled work stops first, OnDisable runs only if the enable hook did, the
// slot is blanked, and OnDestroy runs only for a created component. MarkDestroyed follows both
// hooks, so they run before the component counts as destroyed.
void World::DestroyComponentNow(Component* component) {
  SceneObject* owner = component->owner_;
  if (auto* behaviour = dynamic_cast<Behaviour*>(component)) {
    scheduler_.StopAll(behaviour);
    scheduler_.CancelAllInvokes(behaviour);
    if (behaviour->enable_hook_ran_) {
      behaviour->enable_hook_ran_ = false;
      RunHook(*component, "disable", [&] { behaviour->OnDisable(); });
    }
    Unregister(behaviour);
  }
  if (component->created_) RunHook(*component, "destroy", [&] { component->OnDestroy(); });
  component->MarkDestroyed();
  if (!owner) return;
  auto& list = owner->components_;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const std::shared_ptr<Component>& c) { return c.get() == component; });
  if (it != list.end()) {
    auto keep = *it;  // frees after the list is consistent again
    list.erase(it);
  }
}

// Works depth first: children from last to first, then the components, with the transform kept
// until the end because it is needed to detach from the parent. Both lists are copied, since the
// nested calls change the originals. The erase from objects_ comes last because it may free the
// object.
void World::DestroyNow(SceneObject* object) {
  if (object->destroyed()) return;
  auto children = object->transform_->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyNow((*it)->scene_object());
  auto components = object->components_;
  for (auto& c : components)
    if (c.get() != object->transform_) DestroyComponentNow(c.get());
  object->transform_->DetachFromParent();
  kept_alive_.erase(std::remove(kept_alive_.begin(), kept_alive_.end(), object), kept_alive_.end());
  object->transform_->MarkDestroyed();
  object->MarkDestroyed();
  objects_.erase(object);
}

SceneObject* World::Instantiate(const SceneObject& original, Transform* parent) {
  std::vector<Component*> copies;
  SceneObject* copy = CloneTree(original, parent, copies);
  copy->set_name(original.name() + "(Clone)");
  // CloneTree named the components after the original, so they are renamed to match. Only the top
  // copy changes: "Crate" with child "Lid" gives "Crate(Clone)" with child "Lid".
  for (auto& c : copy->components_) c->set_name(copy->name());
  for (Component* c : copies) RunHook(*c, "clone", [&] { c->OnCloned(); });
  if (copy->active_in_hierarchy()) copy->ActivateComponents();
  return copy;
}

SceneObject* World::CloneTree(const SceneObject& original, Transform* parent,
                              std::vector<Component*>& copies) {
  // Built inactive so no hook runs before the whole copy exists.
  std::shared_ptr<SceneObject> object(new SceneObject(original.name()));
  object->active_self_ = false;
  auto transform = std::make_shared<Transform>();
  transform->owner_ = object.get();
  transform->created_ = true;
  transform->set_name(original.name());
  transform->local_position_ = original.transform_->local_position_;
  transform->local_rotation_ = original.transform_->local_rotation_;
  transform->local_scale_ = original.transform_->local_scale_;
  object->transform_ = transform.get();
  object->components_.push_back(std::move(transform));
  object->layer = original.layer;
  object->tag = original.tag;
  SceneObject* raw = Adopt(std::move(object), parent);
  for (auto& c : original.components_) {
    if (c.get() == original.transform_ || c->destroy_queued_) continue;
    auto clone = c->Clone();
    if (!clone) continue;
    clone->owner_ = raw;
    clone->set_name(raw->name());
    raw->components_.push_back(clone);
    if (auto* behaviour = dynamic_cast<Behaviour*>(clone.get())) Register(behaviour);
    copies.push_back(clone.get());
  }
  for (Transform* child : original.transform_->children())
    CloneTree(*child->scene_object(), raw->transform_, copies);
  // Restores the flag directly, which runs no hooks; Instantiate activates the components after
  // OnCloned.
  raw->active_self_ = original.active_self_;
  return raw;
}

void World::KeepAlive(SceneObject* object) {
  if (!object) return;
  // Climbs to the root because LoadScene tests roots only. IsKeptAlive is therefore false for a
  // child passed here, although its root keeps it alive.
  SceneObject* root = object;
  while (root->transform().parent()) root = root->transform().parent()->scene_object();
  if (!IsKeptAlive(root)) kept_alive_.push_back(root);
}

bool World::IsKeptAlive(const SceneObject* object) const {
  return std::find(kept_alive_.begin(), kept_alive_.end(), object) != kept_alive_.end();
}

void World::LoadScene(int build_index, const std::function<void()>& build) {
  // Copied because DestroyNow takes transforms out of roots_ during the loop.
  auto roots = roots_;
  for (Transform* root : roots)
    if (!IsKeptAlive(root->scene_object())) DestroyNow(root->scene_object());
  if (build) build();
  // Set after build, so code inside build still reads the previous scene's index.
  scene_build_index_ = build_index;
  ForEachBehaviour(
      [&](Behaviour* b) { RunHook(*b, "scene loaded", [&] { b->OnSceneLoaded(build_index); }); });
  // Copied so that a listener may add or remove listeners; one removed during this round is still
  // called from the copy.
  auto listeners = scene_listeners_;
  for (auto& [id, listener] : listeners) listener(build_index);
}

int World::AddSceneLoadedListener(std::function<void(int)> listener) {
  scene_listeners_.emplace_back(next_listener_id_, std::move(listener));
  return next_listener_id_++;
}

void World::RemoveSceneLoadedListener(int id) {
  std::erase_if(scene_listeners_, [&](auto& entry) { return entry.first == id; });
}

namespace {
template <class Match>
SceneObject* FindActiveInTree(Transform* transform, const Match& match) {
  SceneObject* object = transform->scene_object();
  if (!object->active_self()) return nullptr;
  if (match(*object)) return object;
  for (Transform* child : transform->children())
    if (auto* found = FindActiveInTree(child, match)) return found;
  return nullptr;
}
}  // namespace

SceneObject* World::FindObject(const std::string& name) const {
  const auto named = [&](const SceneObject& object) { return object.name() == name; };
  for (Transform* root : roots_)
    if (auto* found = FindActiveInTree(root, named)) return found;
  return nullptr;
}

SceneObject* World::FindObjectWithTag(const std::string& tag) const {
  const auto tagged = [&](const SceneObject& object) { return object.tag == tag; };
  for (Transform* root : roots_)
    if (auto* found = FindActiveInTree(root, tagged)) return found;
  return nullptr;
}

void World::Shutdown() {
  ForEachBehaviour([](Behaviour* b) { RunHook(*b, "quit", [&] { b->OnQuit(); }); });
  FlushDestroys();
  while (!roots_.empty()) DestroyNow(roots_.front()->scene_object());
  kept_alive_.clear();
}

}  // namespace engine
