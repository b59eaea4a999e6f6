#pragma once

#include <functional>
#include <vector>

namespace engine {

// A control's event (a click, a new value, the end of an edit) with its listeners in two parts:
// those set in the template travel with every copy of the control; those added at run time
// belong to this instance only, and removing the run-time listeners leaves the template's in
// place.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UiEvent() = default;
  // A copy carries the template's listeners only.
  UiEvent(const UiEvent& other) : template_listeners_(other.template_listeners_) {}
  UiEvent& operator=(const UiEvent&) = delete;

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void AddTemplateListener(Listener listener) {
    template_listeners_.push_back(std::move(listener));
  }
  int listener_count() const { return static_cast<int>(listeners_.size()); }
  int template_listener_count() const { return static_cast<int>(template_listeners_.size()); }

  // Calls the template's listeners, then the run-time ones, each in the order added.
  void Invoke(Args... args) const {
    // Copies, so a listener may add or remove listeners while the event is delivered.
    const auto from_template = template_listeners_;
    const auto from_run_time = listeners_;
    for (const auto& listener : from_template) listener(args...);
    for (const auto& listener : from_run_time) listener(args...);
  }

 private:
  std::vector<Listener> template_listeners_;
  std::vector<Listener> listeners_;
};

using ClickEvent = UiEvent<>;

}  // namespace engine
