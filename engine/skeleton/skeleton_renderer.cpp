#include "engine/skeleton/skeleton_renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/transform.h"

namespace engine {

SkeletonRenderer::SkeletonRenderer() : playback_([this] { return VisibleTo(~0); }) {}

SkeletonRenderer::SkeletonRenderer(const SkeletonRenderer& other)
    : Copyable(other),
      color(other.color),
      scale(other.scale),
      sorting_layer(other.sorting_layer),
      sorting_order(other.sorting_order),
      playback_(other.playback_, [this] { return VisibleTo(~0); }),
      material_(other.material_) {}

void SkeletonRenderer::OnCreate() {
  Drawable::OnCreate();
  playback_.Register();
}

void SkeletonRenderer::OnDestroy() {
  playback_.Unregister();
  Drawable::OnDestroy();
}

void SkeletonRenderer::Collect(DrawList& list, const ViewInfo& view) {
  const Skeleton* skeleton = playback_.skeleton();
  if (!skeleton) return;
  // Corners go to world space here so skeletons of one atlas batch whatever their transforms.
  const glm::mat4 to_world = glm::scale(transform().local_to_world(), glm::vec3(scale, scale, 1));
  std::vector<Quad> quads;
  skeleton->AppendQuads(quads, to_world, color);
  if (quads.empty()) return;
  DrawOrder order{material_->render_queue, sorting_layer, sorting_order,
                  view.Depth(transform().position())};
  list.AddQuads(order, *material_, skeleton->data().atlas()->texture().get(), quads);
}

}  // namespace engine
