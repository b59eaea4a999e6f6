#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace engine {

// A button's click listeners in two parts: those set in the template travel with every copy of
// the button; those added at run time belong to this instance only, and removing the run-time
// listeners leaves the template's in place.
class ClickEvent {
 public:
  using Listener = std::function<void()>;

  ClickEvent() = default;
  // A copy carries the template's listeners only.
  ClickEvent(const ClickEvent& other) : template_listeners_(other.template_listeners_) {}
  ClickEvent& operator=(const ClickEvent&) = delete;

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void AddTemplateListener(Listener listener) {
    template_listeners_.push_back(std::move(listener));
  }
  int listener_count() const { return static_cast<int>(listeners_.size()); }
  // Calls the template's listeners, then the run-time ones, each in the order added.
  void Invoke() const;

 private:
  std::vector<Listener> template_listeners_;
  std::vector<Listener> listeners_;
};

class Button : public Copyable<Button, Behaviour> {
 public:
  ClickEvent onClick;
  bool interactable = true;

  // A press by the player: clicks when the button is interactable, enabled and active.
  void Press();
};

}  // namespace engine
