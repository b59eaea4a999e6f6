#include "engine/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;

// Bounds that keep a hostile file from costing more than a picture's worth of memory.
constexpr std::size_t kMaxBones = 1024;
constexpr std::size_t kMaxSlots = 1024;
constexpr std::size_t kMaxKeys = 100000;

float Finite(const Json& object, std::string_view key, float fallback) {
  const double value = json_reading::OptionalNumber(object, key, fallback);
  if (!std::isfinite(value) || std::abs(value) > 1e9)
    throw std::runtime_error("'" + std::string(key) + "' must be a finite number");
  return static_cast<float>(value);
}

glm::vec4 Color(const Json& object, std::string_view key) {
  if (!object.contains(key)) return glm::vec4(1.0f);
  float c[4];
  json_reading::RequireNumbers(object, key, c);
  for (float& channel : c) {
    if (!(channel >= 0 && channel <= 1))
      throw std::runtime_error("'" + std::string(key) + "' channels must lie in 0 to 1");
  }
  return {c[0], c[1], c[2], c[3]};
}

BonePose ReadPose(const Json& entry) {
  BonePose pose;
  pose.x = Finite(entry, "x", 0);
  pose.y = Finite(entry, "y", 0);
  pose.rotation = Finite(entry, "rotation", 0);
  pose.scale_x = Finite(entry, "scaleX", 1);
  pose.scale_y = Finite(entry, "scaleY", 1);
  pose.shear_x = Finite(entry, "shearX", 0);
  pose.shear_y = Finite(entry, "shearY", 0);
  return pose;
}

template <class T>
int IndexOf(const std::vector<T>& items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

std::vector<BoneData> ReadBones(const Json& doc) {
  const Json& list = json_reading::OptionalArray(doc, "bones");
  if (list.empty()) throw std::runtime_error("a skeleton needs at least one bone");
  if (list.size() > kMaxBones) throw std::runtime_error("more than 1024 bones");
  std::vector<BoneData> bones;
  std::vector<std::string> parents;
  for (const Json& entry : list) {
    json_reading::RequireObject(entry, "a bone");
    BoneData bone;
    bone.name = json_reading::RequireString(entry, "name");
    if (IndexOf(bones, bone.name) >= 0)
      throw std::runtime_error("bone '" + bone.name + "' is named twice");
    bone.length = Finite(entry, "length", 0);
    bone.setup = ReadPose(entry);
    parents.push_back(json_reading::OptionalString(entry, "parent", ""));
    bones.push_back(std::move(bone));
  }
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (parents[i].empty()) continue;
    bones[i].parent = IndexOf(bones, parents[i]);
    if (bones[i].parent < 0)
      throw std::runtime_error("bone '" + bones[i].name + "' names an unknown parent '" +
                               parents[i] + "'");
  }
  return bones;
}

// Parents before children; a bone that is its own ancestor is an error naming it.
std::vector<int> UpdateOrder(const std::vector<BoneData>& bones) {
  enum class Mark { None, Visiting, Done };
  std::vector<Mark> marks(bones.size(), Mark::None);
  std::vector<int> order;
  for (std::size_t start = 0; start < bones.size(); ++start) {
    // Walk up to the first placed ancestor, then place the chain from the top.
    std::vector<int> chain;
    for (int b = static_cast<int>(start); b >= 0 && marks[b] != Mark::Done; b = bones[b].parent) {
      if (marks[b] == Mark::Visiting)
        throw std::runtime_error("bone '" + bones[b].name + "' is its own ancestor");
      marks[b] = Mark::Visiting;
      chain.push_back(b);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      marks[*it] = Mark::Done;
      order.push_back(*it);
    }
  }
  return order;
}

RegionAttachment ReadAttachment(std::string name, const Json& entry, const SpriteAtlasAsset& atlas,
                                const std::string& slot) {
  json_reading::RequireObject(entry, "an attachment");
  RegionAttachment attachment;
  attachment.name = std::move(name);
  const std::string region = json_reading::OptionalString(entry, "region", attachment.name);
  attachment.region = atlas.GetSprite(region);
  if (!attachment.region)
    throw std::runtime_error("attachment '" + attachment.name + "' of slot '" + slot +
                             "' names region '" + region + "', which atlas '" + atlas.name() +
                             "' does not have");
  attachment.x = Finite(entry, "x", 0);
  attachment.y = Finite(entry, "y", 0);
  attachment.rotation = Finite(entry, "rotation", 0);
  attachment.scale_x = Finite(entry, "scaleX", 1);
  attachment.scale_y = Finite(entry, "scaleY", 1);
  attachment.width = Finite(entry, "width", attachment.region->rect().width);
  attachment.height = Finite(entry, "height", attachment.region->rect().height);
  attachment.color = Color(entry, "color");
  return attachment;
}

std::vector<SlotData> ReadSlots(const Json& doc, const std::vector<BoneData>& bones,
                                const SpriteAtlasAsset& atlas) {
  const Json& list = json_reading::OptionalArray(doc, "slots");
  if (list.size() > kMaxSlots) throw std::runtime_error("more than 1024 slots");
  std::vector<SlotData> slots;
  for (const Json& entry : list) {
    json_reading::RequireObject(entry, "a slot");
    SlotData slot;
    slot.name = json_reading::RequireString(entry, "name");
    if (IndexOf(slots, slot.name) >= 0)
      throw std::runtime_error("slot '" + slot.name + "' is named twice");
    const std::string bone = json_reading::RequireString(entry, "bone");
    slot.bone = IndexOf(bones, bone);
    if (slot.bone < 0)
      throw std::runtime_error("slot '" + slot.name + "' names an unknown bone '" + bone + "'");
    slot.color = Color(entry, "color");
    if (auto it = entry.find("attachments"); it != entry.end()) {
      json_reading::RequireObject(*it, "'attachments'");
      for (auto& [name, value] : it->items())
        slot.attachments.push_back(ReadAttachment(name, value, atlas, slot.name));
    }
    const std::string shown = json_reading::OptionalString(entry, "attachment", "");
    if (!shown.empty()) {
      slot.setup_attachment = slot.FindAttachment(shown);
      if (slot.setup_attachment < 0)
        throw std::runtime_error("slot '" + slot.name + "' shows an unknown attachment '" + shown +
                                 "'");
    }
    slots.push_back(std::move(slot));
  }
  return slots;
}

std::vector<EventData> ReadEvents(const Json& doc) {
  std::vector<EventData> events;
  auto it = doc.find("events");
  if (it == doc.end()) return events;
  json_reading::RequireObject(*it, "'events'");
  for (auto& [name, value] : it->items()) {
    json_reading::RequireObject(value, "an event");
    EventData event;
    event.name = name;
    event.int_value = json_reading::OptionalInt(value, "int", 0);
    event.float_value = Finite(value, "float", 0);
    event.string_value = json_reading::OptionalString(value, "string", "");
    events.push_back(std::move(event));
  }
  return events;
}

Curve ReadCurve(const Json& key) {
  Curve curve;
  auto it = key.find("curve");
  if (it == key.end()) return curve;
  if (it->is_string()) {
    const std::string type = it->get<std::string>();
    if (type == "linear") return curve;
    if (type == "stepped") {
      curve.type = Curve::Type::Stepped;
      return curve;
    }
    throw std::runtime_error("'curve' must be \"linear\", \"stepped\" or four numbers");
  }
  float c[4];
  json_reading::RequireNumbers(key, "curve", c);
  if (!(c[0] >= 0 && c[0] <= 1 && c[2] >= 0 && c[2] <= 1) || !std::isfinite(c[1]) ||
      !std::isfinite(c[3]))
    throw std::runtime_error("a Bezier curve's x values must lie in 0 to 1");
  curve = {Curve::Type::Bezier, c[0], c[1], c[2], c[3]};
  return curve;
}

// The keys of one timeline, each read by `value`; times must not go back.
template <class ReadValue>
Timeline ReadTimeline(Timeline::Kind kind, int target, const Json& keys, const std::string& what,
                      ReadValue read_value, std::size_t& key_count) {
  if (!keys.is_array() || keys.empty())
    throw std::runtime_error(what + " must be a list of at least one key");
  Timeline timeline{kind, target, {}};
  for (const Json& key : keys) {
    json_reading::RequireObject(key, "a key");
    if (++key_count > kMaxKeys) throw std::runtime_error("more than 100000 keys");
    TimelineKey k;
    k.time = Finite(key, "time", 0);
    if (k.time < 0) throw std::runtime_error(what + " has a key before time 0");
    if (!timeline.keys.empty() && k.time < timeline.keys.back().time)
      throw std::runtime_error(what + " has keys out of time order");
    k.value = read_value(key);
    k.curve = kind == Timeline::Kind::Attachment ? Curve{Curve::Type::Stepped} : ReadCurve(key);
    timeline.keys.push_back(k);
  }
  return timeline;
}

SkeletonAnimation ReadAnimation(std::string name, const Json& entry,
                                const std::vector<BoneData>& bones,
                                const std::vector<SlotData>& slots,
                                const std::vector<EventData>& events, std::size_t& key_count) {
  json_reading::RequireObject(entry, "an animation");
  SkeletonAnimation animation;
  animation.name = std::move(name);
  const std::string in = "animation '" + animation.name + "'";
  float end = 0;
  if (auto it = entry.find("bones"); it != entry.end()) {
    json_reading::RequireObject(*it, "'bones'");
    for (auto& [bone_name, timelines] : it->items()) {
      const int bone = IndexOf(bones, bone_name);
      if (bone < 0) throw std::runtime_error(in + " names an unknown bone '" + bone_name + "'");
      json_reading::RequireObject(timelines, "a bone's timelines");
      for (auto& [type, keys] : timelines.items()) {
        const std::string what = in + ": '" + type + "' of bone '" + bone_name + "'";
        if (type == "rotate") {
          animation.timelines.push_back(ReadTimeline(
              Timeline::Kind::Rotate, bone, keys, what,
              [](const Json& k) { return glm::vec4(Finite(k, "angle", 0), 0, 0, 0); }, key_count));
        } else if (type == "translate" || type == "scale") {
          const float fallback = type == "scale" ? 1.0f : 0.0f;
          animation.timelines.push_back(ReadTimeline(
              type == "scale" ? Timeline::Kind::Scale : Timeline::Kind::Translate, bone, keys, what,
              [fallback](const Json& k) {
                return glm::vec4(Finite(k, "x", fallback), Finite(k, "y", fallback), 0, 0);
              },
              key_count));
        } else {
          throw std::runtime_error(what + " is not a bone timeline (rotate, translate, scale)");
        }
      }
    }
  }
  if (auto it = entry.find("slots"); it != entry.end()) {
    json_reading::RequireObject(*it, "'slots'");
    for (auto& [slot_name, timelines] : it->items()) {
      const int slot = IndexOf(slots, slot_name);
      if (slot < 0) throw std::runtime_error(in + " names an unknown slot '" + slot_name + "'");
      json_reading::RequireObject(timelines, "a slot's timelines");
      for (auto& [type, keys] : timelines.items()) {
        const std::string what = in + ": '" + type + "' of slot '" + slot_name + "'";
        if (type == "attachment") {
          const SlotData& data = slots[slot];
          animation.timelines.push_back(ReadTimeline(
              Timeline::Kind::Attachment, slot, keys, what,
              [&](const Json& k) {
                auto name_it = k.find("name");
                if (name_it == k.end() || name_it->is_null()) return glm::vec4(-1, 0, 0, 0);
                const std::string shown = json_reading::RequireString(k, "name");
                const int index = data.FindAttachment(shown);
                if (index < 0)
                  throw std::runtime_error(what + " shows an unknown attachment '" + shown + "'");
                return glm::vec4(static_cast<float>(index), 0, 0, 0);
              },
              key_count));
        } else if (type == "color") {
          animation.timelines.push_back(ReadTimeline(
              Timeline::Kind::Color, slot, keys, what,
              [](const Json& k) { return Color(k, "color"); }, key_count));
        } else {
          throw std::runtime_error(what + " is not a slot timeline (attachment, color)");
        }
      }
    }
  }
  for (const Timeline& timeline : animation.timelines)
    end = std::max(end, timeline.keys.back().time);
  for (const Json& key : json_reading::OptionalArray(entry, "events")) {
    json_reading::RequireObject(key, "an event key");
    if (++key_count > kMaxKeys) throw std::runtime_error("more than 100000 keys");
    const std::string event_name = json_reading::RequireString(key, "name");
    const int event = IndexOf(events, event_name);
    if (event < 0) throw std::runtime_error(in + " raises an unknown event '" + event_name + "'");
    EventKey k;
    k.time = Finite(key, "time", 0);
    if (k.time < 0) throw std::runtime_error(in + " has an event before time 0");
    k.event = event;
    k.int_value = json_reading::OptionalInt(key, "int", events[event].int_value);
    k.float_value = Finite(key, "float", events[event].float_value);
    k.string_value = json_reading::OptionalString(key, "string", events[event].string_value);
    animation.events.push_back(std::move(k));
    end = std::max(end, animation.events.back().time);
  }
  std::stable_sort(animation.events.begin(), animation.events.end(),
                   [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
  animation.duration = Finite(entry, "duration", end);
  if (animation.duration < end) throw std::runtime_error(in + " is shorter than its last key");
  return animation;
}

// A value on the cubic Bezier of one coordinate, with ends 0 and 1.
float Bezier(float t, float p1, float p2) {
  const float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

int SlotData::FindAttachment(std::string_view name) const {
  return IndexOf(attachments, name);
}

float Curve::Apply(float t) const {
  switch (type) {
    case Type::Linear:
      return t;
    case Type::Stepped:
      return t >= 1 ? 1.0f : 0.0f;
    case Type::Bezier: {
      // x(s) rises with s when both x controls lie in 0 to 1: find s by bisection.
      float lo = 0, hi = 1;
      for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) / 2;
        (Bezier(mid, cx1, cx2) < t ? lo : hi) = mid;
      }
      return Bezier((lo + hi) / 2, cy1, cy2);
    }
  }
  return t;
}

glm::vec4 Timeline::ValueAt(float time) const {
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The last key at or before `time`.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const TimelineKey& k) { return t < k.time; });
  const TimelineKey& from = *(next - 1);
  const float span = next->time - from.time;
  const float fraction = from.curve.Apply(span > 0 ? (time - from.time) / span : 1.0f);
  return from.value + (next->value - from.value) * fraction;
}

SkeletonData::SkeletonData(std::string name, std::shared_ptr<SpriteAtlasAsset> atlas,
                           std::vector<BoneData> bones, std::vector<SlotData> slots,
                           std::vector<EventData> events, std::vector<SkeletonAnimation> animations)
    : Asset(kKind, std::move(name)),
      atlas_(std::move(atlas)),
      bones_(std::move(bones)),
      update_order_(UpdateOrder(bones_)),
      slots_(std::move(slots)),
      events_(std::move(events)),
      animations_(std::move(animations)) {}

std::shared_ptr<SkeletonData> SkeletonData::Decode(std::string name,
                                                   std::span<const std::uint8_t> json,
                                                   const AtlasLookup& atlases) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a skeleton");
  const std::string atlas_name = json_reading::RequireString(doc, "atlas");
  auto atlas = atlases ? atlases(atlas_name) : nullptr;
  if (!atlas) throw std::runtime_error("atlas '" + atlas_name + "' is missing");
  auto bones = ReadBones(doc);
  UpdateOrder(bones);  // a cycle fails before the slots name the bones
  auto slots = ReadSlots(doc, bones, *atlas);
  auto events = ReadEvents(doc);
  std::vector<SkeletonAnimation> animations;
  std::size_t key_count = 0;
  if (auto it = doc.find("animations"); it != doc.end()) {
    json_reading::RequireObject(*it, "'animations'");
    for (auto& [animation, entry] : it->items())
      animations.push_back(ReadAnimation(animation, entry, bones, slots, events, key_count));
  }
  return std::make_shared<SkeletonData>(std::move(name), std::move(atlas), std::move(bones),
                                        std::move(slots), std::move(events), std::move(animations));
}

int SkeletonData::FindBone(std::string_view name) const {
  return IndexOf(bones_, name);
}
int SkeletonData::FindSlot(std::string_view name) const {
  return IndexOf(slots_, name);
}

const SkeletonAnimation* SkeletonData::FindAnimation(std::string_view name) const {
  const int index = IndexOf(animations_, name);
  return index < 0 ? nullptr : &animations_[index];
}

}  // namespace engine
