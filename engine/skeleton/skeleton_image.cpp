#include "engine/skeleton/skeleton_image.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/scene_object.h"

namespace engine {
namespace {

bool Live(const SkeletonImage& image) {
  const SceneObject* object = image.scene_object();
  return image.enabled && object && object->active_in_hierarchy();
}

}  // namespace

SkeletonImage::SkeletonImage() : playback_([this] { return Live(*this); }) {}

SkeletonImage::SkeletonImage(const SkeletonImage& other)
    : Copyable(other),
      scale(other.scale),
      playback_(other.playback_, [this] { return Live(*this); }) {}

void SkeletonImage::OnCreate() {
  playback_.Register();
}
void SkeletonImage::OnDestroy() {
  playback_.Unregister();
}

void SkeletonImage::Populate(UiDrawContext& context, const UiRect& rect) {
  const Skeleton* skeleton = playback_.skeleton();
  if (!skeleton) return;
  const auto* layout = scene_object()->GetComponent<RectLayout>();
  const glm::vec2 pivot = layout ? layout->pivot : glm::vec2(0.5f);
  const glm::vec2 origin = rect.min + rect.size() * pivot;
  const glm::mat4 to_canvas =
      glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(origin, 0)), glm::vec3(scale, scale, 1));
  std::vector<Quad> quads;
  skeleton->AppendQuads(quads, to_canvas, color);
  context.AddQuads(material_for_rendering(), skeleton->data().atlas()->texture().get(), quads);
}

}  // namespace engine
