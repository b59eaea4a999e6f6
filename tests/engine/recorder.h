/*
 * Turns lifecycle callbacks into lines of text that tests can compare, with the overrides passing
 * a hook name to Note, which labels it and appends it to the test's vector.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace engine_test {

// Writes "<name>:<hook>" for every lifecycle hook into a shared journal.
class Recorder : public engine::Copyable<Recorder, engine::Behaviour> {
 public:
  explicit Recorder(std::vector<std::string>* journal, std::string tag = "")
      : journal_(journal), tag_(std::move(tag)) {}

  // Not owned. It must outlive the component, since even the destroy hook writes through it.
  std::vector<std::string>* journal_;
  std::string tag_;

 protected:
  // An empty tag falls back to the object's current name: object "a" with hook "enable" gives
  // "a:enable".
  void Note(const std::string& hook) {
    journal_->push_back((tag_.empty() ? scene_object()->name() : tag_) + ":" + hook);
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnLateFrame() override { Note("late"); }
  void OnFixedStep() override { Note("fixed"); }
  void OnDestroy() override { Note("destroy"); }
  void OnPause(bool paused) override { Note(paused ? "pause" : "resume"); }
  void OnFocus(bool focused) override { Note(focused ? "focus" : "blur"); }
  void OnQuit() override { Note("quit"); }
  void OnSceneLoaded(int index) override { Note("scene" + std::to_string(index)); }
};

}  // namespace engine_test
