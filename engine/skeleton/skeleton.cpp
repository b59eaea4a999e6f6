#include "engine/skeleton/skeleton.h"

#include <cmath>
#include <glm/trigonometric.hpp>
#include <utility>

#include "engine/render/draw_list.h"

namespace engine {

Affine2 Affine2::operator*(const Affine2& local) const {
  return {a * local.a + b * local.c,        a * local.b + b * local.d,
          c * local.a + d * local.c,        c * local.b + d * local.d,
          a * local.tx + b * local.ty + tx, c * local.tx + d * local.ty + ty};
}

Affine2 Affine2::FromPose(const BonePose& pose) {
  // The x axis turns by rotation + shear x, the y axis by rotation + 90 + shear y; each is then
  // as long as its scale.
  const float x_angle = glm::radians(pose.rotation + pose.shear_x);
  const float y_angle = glm::radians(pose.rotation + 90 + pose.shear_y);
  return {std::cos(x_angle) * pose.scale_x,
          std::cos(y_angle) * pose.scale_y,
          std::sin(x_angle) * pose.scale_x,
          std::sin(y_angle) * pose.scale_y,
          pose.x,
          pose.y};
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data)
    : data_(std::move(data)),
      poses_(data_->bones().size()),
      world_(data_->bones().size()),
      slots_(data_->slots().size()) {
  SetToSetupPose();
  UpdateWorldTransforms();
}

void Skeleton::SetToSetupPose() {
  for (std::size_t i = 0; i < poses_.size(); ++i) poses_[i] = data_->bones()[i].setup;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    slots_[i] = {data_->slots()[i].setup_attachment, data_->slots()[i].color};
}

void Skeleton::UpdateWorldTransforms() {
  for (int bone : data_->update_order()) {
    const int parent = data_->bones()[bone].parent;
    const Affine2 local = Affine2::FromPose(poses_[bone]);
    world_[bone] = parent < 0 ? local : world_[parent] * local;
  }
}

bool Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
  const int index = data_->FindSlot(slot);
  if (index < 0) return false;
  if (attachment.empty()) {
    slots_[index].attachment = -1;
    return true;
  }
  const int shown = data_->slots()[index].FindAttachment(attachment);
  if (shown < 0) return false;
  slots_[index].attachment = shown;
  return true;
}

void Skeleton::AppendQuads(std::vector<Quad>& quads, const glm::mat4& to_output,
                           const glm::vec4& tint) const {
  const TextureAsset& texture = *data_->atlas()->texture();
  const glm::vec2 texture_size(texture.width(), texture.height());
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    const SlotData& slot_data = data_->slots()[s];
    if (slots_[s].attachment < 0) continue;
    const RegionAttachment& region = slot_data.attachments[slots_[s].attachment];
    const PixelRect& r = region.region->rect();
    // Atlas rectangles count from the top-left, texture coordinates from the bottom-left.
    const glm::vec2 uv_min(r.x / texture_size.x, 1.0f - (r.y + r.height) / texture_size.y);
    const glm::vec2 uv_max((r.x + r.width) / texture_size.x, 1.0f - r.y / texture_size.y);
    Quad quad =
        Quad::Rect({-region.width / 2, -region.height / 2}, {region.width / 2, region.height / 2},
                   uv_min, uv_max, tint * slots_[s].color * region.color);
    const Affine2 placed =
        world_[slot_data.bone] * Affine2::FromPose({region.x, region.y, region.rotation,
                                                    region.scale_x, region.scale_y, 0, 0});
    for (auto& corner : quad.corners) {
      const glm::vec2 p = placed.Apply(glm::vec2(corner.position));
      corner.position = glm::vec3(to_output * glm::vec4(p, 0, 1));
    }
    quads.push_back(quad);
  }
}

}  // namespace engine
