#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace engine {

struct Quad;

// A 2D affine transform: x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  glm::vec2 Apply(glm::vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  // This transform after `local`: parent * local.
  Affine2 operator*(const Affine2& local) const;
  // The transform of a pose: translation, then rotation with shear, then scale.
  static Affine2 FromPose(const BonePose& pose);
};

// One posed copy of a skeleton: every bone's current local pose and world transform, and every
// slot's attachment and colour. Poses are set by animations (engine/skeleton/animation_tracks.h)
// or by hand; UpdateWorldTransforms computes the world transforms parent first.
class Skeleton {
 public:
  struct Slot {
    int attachment = -1;  // index into the slot data's attachments, -1 for none
    glm::vec4 color{1.0f};
  };

  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& shared_data() const { return data_; }

  // Every bone and slot back to the pose the data describes.
  void SetToSetupPose();
  void UpdateWorldTransforms();

  std::vector<BonePose>& poses() { return poses_; }
  const std::vector<BonePose>& poses() const { return poses_; }
  // In skeleton space, as of the last UpdateWorldTransforms.
  const Affine2& world(int bone) const { return world_[bone]; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }

  // Shows the attachment of that name on the slot (an empty name shows none); false when the
  // slot or attachment does not exist.
  bool SetAttachment(std::string_view slot, std::string_view attachment);

  // Adds a quad per shown attachment in draw order, its corners mapped by `to_output` from
  // skeleton space, tinted by `tint` times the slot's and attachment's colours.
  void AppendQuads(std::vector<Quad>& quads, const glm::mat4& to_output,
                   const glm::vec4& tint) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<BonePose> poses_;
  std::vector<Affine2> world_;
  std::vector<Slot> slots_;
};

}  // namespace engine
