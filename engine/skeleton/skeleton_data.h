#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/sprite_asset.h"

namespace engine {

// A bone's pose relative to its parent: position, rotation in degrees (counter-clockwise),
// scale and shear in degrees.
struct BonePose {
  float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, shear_x = 0, shear_y = 0;
};

struct BoneData {
  std::string name;
  int parent = -1;  // index into SkeletonData::bones(), -1 for a root
  float length = 0;
  BonePose setup;
};

// A picture of an atlas region placed in its bone's space: centred on (x, y), turned by
// `rotation` degrees, `width` x `height` skeleton units before `scale_x`/`scale_y`.
struct RegionAttachment {
  std::string name;
  std::shared_ptr<SpriteAsset> region;
  float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1, width = 0, height = 0;
  glm::vec4 color{1.0f};
};

struct SlotData {
  std::string name;
  int bone = 0;
  glm::vec4 color{1.0f};
  int setup_attachment = -1;  // index into attachments, -1 for none
  std::vector<RegionAttachment> attachments;

  // The attachment's index, or -1.
  int FindAttachment(std::string_view name) const;
};

struct EventData {
  std::string name;
  int int_value = 0;
  float float_value = 0;
  std::string string_value;
};

// How a timeline's value moves from one key to the next: in a straight line, held until the
// next key, or along a cubic Bezier from (0, 0) to (1, 1) through (cx1, cy1) and (cx2, cy2),
// x being the fraction of the time between the keys and y the fraction of the change.
struct Curve {
  enum class Type { Linear, Stepped, Bezier };
  Type type = Type::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

  // The fraction of the change reached at `t` (0 to 1) of the time between two keys.
  float Apply(float t) const;
};

// One key of a timeline. `value` holds: the angle in x (rotate); x and y (translate, scale);
// r, g, b, a (colour); for an attachment key, x is the attachment's index in its slot, or -1.
struct TimelineKey {
  float time = 0;
  glm::vec4 value{0.0f};
  Curve curve;  // from this key to the next
};

struct Timeline {
  enum class Kind { Rotate, Translate, Scale, Attachment, Color };
  Kind kind = Kind::Rotate;
  int target = 0;  // a bone index for bone timelines, a slot index for slot timelines
  std::vector<TimelineKey> keys;  // by time, at least one

  // The value at `time`: the first key's before it, the last key's after it (animations do not
  // apply a timeline before its first key).
  glm::vec4 ValueAt(float time) const;
};

struct EventKey {
  float time = 0;
  int event = 0;  // index into SkeletonData::events()
  int int_value = 0;
  float float_value = 0;
  std::string string_value;
};

struct SkeletonAnimation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
  std::vector<EventKey> events;  // by time
};

// The shared, unchanging description of a skeleton: its bones, its slots in draw order, their
// region attachments from one sprite atlas, its events and its animations. Instances
// (engine/skeleton/skeleton.h) hold it by shared pointer.
class SkeletonData : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Skeleton;

  SkeletonData(std::string name, std::shared_ptr<SpriteAtlasAsset> atlas,
               std::vector<BoneData> bones, std::vector<SlotData> slots,
               std::vector<EventData> events, std::vector<SkeletonAnimation> animations);
  // Decodes the JSON of docs/skeleton-format.md; throws std::runtime_error naming the bone,
  // slot, region or key that is wrong.
  static std::shared_ptr<SkeletonData> Decode(std::string name, std::span<const std::uint8_t> json,
                                              const AtlasLookup& atlases);

  const std::shared_ptr<SpriteAtlasAsset>& atlas() const { return atlas_; }
  const std::vector<BoneData>& bones() const { return bones_; }
  // Bone indices with every parent before its children.
  const std::vector<int>& update_order() const { return update_order_; }
  const std::vector<SlotData>& slots() const { return slots_; }  // in draw order, back first
  const std::vector<EventData>& events() const { return events_; }
  const std::vector<SkeletonAnimation>& animations() const { return animations_; }

  // Indices by name, -1 when absent; an animation by name, nullptr when absent.
  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  const SkeletonAnimation* FindAnimation(std::string_view name) const;

 private:
  std::shared_ptr<SpriteAtlasAsset> atlas_;
  std::vector<BoneData> bones_;
  std::vector<int> update_order_;
  std::vector<SlotData> slots_;
  std::vector<EventData> events_;
  std::vector<SkeletonAnimation> animations_;
};

}  // namespace engine
