// The skeletal animation components the scripts use, under the module "Engine": the skeleton
// data asset, the UI graphic (SkeletonImage) and the scene renderer (SkeletonRenderer), with the
// same members for both.
#include <memory>
#include <optional>
#include <string>

#include "engine/bundle/sprite_asset.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_image.h"
#include "engine/skeleton/skeleton_renderer.h"
#include "engine/ui/graphic.h"
#include "scripting/bind/area.h"

namespace {

using namespace scripting::bind;
using engine::SkeletonPlayback;
using LuaCallback = std::shared_ptr<core::ScriptFunction>;

constexpr const char* kEngine = "Engine";

constexpr const char* kPlaybackDoc =
    " Setting skeletonData starts startingAnimation on track 0 (looping when startingLoop); "
    "changing those two later changes nothing until the data is set again. "
    "SetAnimation(trackIndex, animationName, loop) replaces what a track plays (higher tracks "
    "override what they key); an unknown name logs an error, changes nothing and returns "
    "false. freeze stops the advance (no time passes, nothing is raised); timeScale speeds it "
    "up or slows it down. AddCompleteListener(func) calls func(trackIndex, animationName) at "
    "every end of a loop, and once at the end of a non-looping animation; "
    "AddEventListener(func) calls func(name, intValue, floatValue, stringValue, trackIndex, "
    "animationName) for each event key passed. Both return an id for RemoveListener; listeners "
    "stay until removed or the component is destroyed. SetAttachment(slotName, "
    "attachmentName) shows that attachment (\"\" shows none) until an animation keys the slot.";

// The members both skeleton components offer; every one works on the component's playback.
template <class T, class Builder>
Builder& BindPlayback(Builder& builder) {
  return builder.Addable()
      .Property(
          "skeletonData",
          [](T& c) { return std::const_pointer_cast<engine::SkeletonData>(c.playback().data()); },
          [](T& c, const std::shared_ptr<engine::SkeletonData>& data) {
            c.playback().set_data(data);
          })
      .Property(
          "startingAnimation", [](T& c) { return c.playback().starting_animation; },
          [](T& c, const std::string& name) { c.playback().starting_animation = name; })
      .Property(
          "startingLoop", [](T& c) { return c.playback().starting_loop; },
          [](T& c, bool loop) { c.playback().starting_loop = loop; })
      .Property(
          "freeze", [](T& c) { return c.playback().frozen; },
          [](T& c, bool frozen) { c.playback().frozen = frozen; })
      .Property(
          "timeScale", [](T& c) { return c.playback().time_scale; },
          [](T& c, float scale) { c.playback().time_scale = scale; })
      .Method("SetAnimation",
              [](T& c, int32_t track, const std::string& name, bool loop) {
                auto* tracks = c.playback().tracks();
                return tracks && tracks->SetAnimation(track, name, loop) != nullptr;
              },
              {"trackIndex", "animationName", "loop"})
      .Method("GetCurrentAnimation",
              [](T& c, int32_t track) -> std::optional<std::string> {
                auto* tracks = c.playback().tracks();
                auto* entry = tracks ? tracks->GetCurrent(track) : nullptr;
                if (!entry) return std::nullopt;
                return entry->name();
              },
              {"trackIndex"})
      .Method("ClearTrack",
              [](T& c, int32_t track) {
                if (auto* tracks = c.playback().tracks()) tracks->ClearTrack(track);
              },
              {"trackIndex"})
      .Method("SetAttachment",
              [](T& c, const std::string& slot, const std::string& attachment) {
                auto* skeleton = c.playback().skeleton();
                return skeleton && skeleton->SetAttachment(slot, attachment);
              },
              {"slotName", "attachmentName"})
      .Method("AddCompleteListener",
              [](T& c, LuaCallback func) -> int32_t {
                auto* tracks = c.playback().tracks();
                if (!tracks || !func) return 0;
                return tracks->AddCompleteListener([func](const engine::TrackEntry& entry) {
                  func->Call({static_cast<double>(entry.track), entry.name()});
                });
              },
              {"func"})
      .Method("AddEventListener",
              [](T& c, LuaCallback func) -> int32_t {
                auto* tracks = c.playback().tracks();
                if (!tracks || !func) return 0;
                return tracks->AddEventListener(
                    [func](const engine::TrackEntry& entry, const engine::SkeletonEvent& event) {
                      func->Call({event.name, static_cast<double>(event.int_value),
                                  static_cast<double>(event.float_value), event.string_value,
                                  static_cast<double>(entry.track), entry.name()});
                    });
              },
              {"func"})
      .Method("RemoveListener",
              [](T& c, int32_t id) {
                if (auto* tracks = c.playback().tracks()) tracks->RemoveListener(id);
              },
              {"id"});
}

}  // namespace

HALLSHELL_BINDINGS(scripting_skeleton) {
  registry.Class<engine::SkeletonData, engine::Asset>("SkeletonData", kEngine)
      .Property("atlas", &engine::SkeletonData::atlas)
      .Method("HasAnimation",
              [](const engine::SkeletonData& data, const std::string& name) {
                return data.FindAnimation(name) != nullptr;
              },
              {"name"})
      .Doc(
          "A skeleton's bones, slots, region attachments and animations "
          "(docs/skeleton-format.md).");

  auto image = registry.Class<engine::SkeletonImage, engine::Graphic>("SkeletonImage", kEngine);
  BindPlayback<engine::SkeletonImage>(image)
      .Field("scale", &engine::SkeletonImage::scale)
      .Doc(std::string("A skeleton drawn on a canvas: its origin on the element's pivot, one "
                       "skeleton unit scale canvas units, tinted by color.") +
           kPlaybackDoc);

  auto renderer =
      registry.Class<engine::SkeletonRenderer, engine::Component>("SkeletonRenderer", kEngine);
  BindPlayback<engine::SkeletonRenderer>(renderer)
      .Field("scale", &engine::SkeletonRenderer::scale)
      .Field("color", &engine::SkeletonRenderer::color)
      .Field("sortingOrder", &engine::SkeletonRenderer::sorting_order)
      .Field("sortingLayer", &engine::SkeletonRenderer::sorting_layer)
      .Doc(std::string("A skeleton drawn in the scene at its object: one skeleton unit is "
                       "scale world units (0.01 by default), tinted by color, ordered like "
                       "sprites by sortingLayer, then sortingOrder.") +
           kPlaybackDoc);
}
