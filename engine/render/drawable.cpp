#include "engine/render/drawable.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/scene_object.h"

namespace engine {
namespace {

// Never destroyed: drawables that outlive the world (held by a script at exit) still leave it.
std::vector<Drawable*>& Registry() {
  static auto* drawables = new std::vector<Drawable*>;
  return *drawables;
}

}  // namespace

float ViewInfo::Depth(const glm::vec3& world) const {
  return glm::dot(world - position, forward);
}

Drawable::~Drawable() {
  std::erase(Registry(), this);
}

const std::vector<Drawable*>& Drawable::All() {
  return Registry();
}

bool Drawable::VisibleTo(int culling_mask) const {
  const SceneObject* object = scene_object();
  return enabled && object && object->active_in_hierarchy() &&
         (culling_mask & (1 << object->layer)) != 0;
}

void Drawable::OnCreate() {
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end())
    Registry().push_back(this);
}

void Drawable::OnDestroy() {
  std::erase(Registry(), this);
}

}  // namespace engine
