#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine_test {

// Receives the named methods "Hit" and "Say" and writes "<method>(<parameter>)".
class EventJournal : public engine::Component {
 public:
  explicit EventJournal(std::vector<std::string>* journal) {
    for (const char* method : {"Hit", "Say"})
      AddMessageMethod(method, [journal, method](const std::string& parameter) {
        journal->push_back(std::string(method) + "(" + parameter + ")");
      });
  }
};

// Runs an action when the named method "Hit" arrives.
class OnHit : public engine::Component {
 public:
  explicit OnHit(std::function<void()> action) {
    AddMessageMethod("Hit", [action](const std::string&) { action(); });
  }
};

// An object "dancer" with an event journal, frames stepped by hand, and a log capture.
class AnimationFixture {
 protected:
  AnimationFixture() {
    object = engine::SceneObject::Create("dancer");
    object->AddComponent<EventJournal>(&journal);
  }
  ~AnimationFixture() { world.Shutdown(); }

  // A clip with the events Say(start) at 0, Hit(1) at 0.15 and Say(end) at 0.3.
  static std::shared_ptr<engine::AnimationClip> EventClip(double length, engine::ClipWrap mode) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "clip";
    clip->length = length;
    clip->wrap_mode = mode;
    clip->events = {{0, "Say", "start"}, {0.15, "Hit", "1"}, {0.3, "Say", "end"}};
    return clip;
  }
  // A clip moving the object at `path` along x from 0 to `length` over `length` seconds.
  static std::shared_ptr<engine::AnimationClip> MoveClip(std::string name, std::string path,
                                                         double length, engine::ClipWrap mode) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->wrap_mode = mode;
    engine::TransformCurve curve;
    curve.path = std::move(path);
    curve.keys = {{0, glm::vec4(0.0f)},
                  {static_cast<float>(length), glm::vec4(static_cast<float>(length), 0, 0, 0)}};
    clip->curves.push_back(std::move(curve));
    return clip;
  }
  void Step(double seconds) { loop.Step(seconds); }
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  engine::ScopedLogCapture log;
  std::vector<std::string> journal;
  engine::SceneObject* object;
};

}  // namespace engine_test
