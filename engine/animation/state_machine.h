#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/clip_playhead.h"
#include "engine/component.h"

namespace engine {

class AnimatorControllerAsset;

// What a state machine's layer is playing.
struct AnimationStateInfo {
  std::string name;            // empty when nothing plays
  std::int32_t hash = 0;       // AnimationStateMachine::StateHash(name)
  double normalized_time = 0;  // lengths of the state's clip played (1 at the end of the first)
  double length = 0;           // seconds of the clip
  float speed = 1;             // the state's own speed
  bool loop = false;
};

// Plays the states of an animation controller on its object, one at a time: the current state's
// clip poses the object's descendants and raises its events as named-method messages to the
// object's components. After each frame's time, the first transition whose conditions hold (the
// controller's any-state transitions first, then the state's own, in order) enters its target
// state from the start; the triggers it tested are used up. A state that does not loop holds its
// last pose while its normalised time goes on growing. Deactivating the object and activating it
// again starts the default state over; the parameters keep their values. A copy of the object
// starts in the default state with the parameters' values of the original.
//
// A state's clip is found by name among the clips added here, then among those the controller
// brought from its bundle, then among the clips of a ClipAnimation on the same object (a model's
// animations). Unknown parameter and state names are warned about, naming them; nothing else
// changes.
class AnimationStateMachine : public Copyable<AnimationStateMachine, Behaviour> {
 public:
  void set_controller(std::shared_ptr<const AnimatorControllerAsset> controller);
  const std::shared_ptr<const AnimatorControllerAsset>& controller() const { return controller_; }
  void AddClip(std::shared_ptr<const AnimationClip> clip);

  float speed = 1;  // playback speed of every state; 0 pauses

  bool SetFloat(std::string_view name, float value);
  bool SetInteger(std::string_view name, int value);
  bool SetBool(std::string_view name, bool value);
  bool SetTrigger(std::string_view name);
  bool ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // bools and triggers
  bool HasParameter(std::string_view name) const;

  // Enters the named state at `normalized_time` (in lengths of its clip).
  bool Play(std::string_view state, double normalized_time = 0);
  // Only layer 0 exists; another layer is warned about and reads as nothing playing.
  AnimationStateInfo CurrentStateInfo(int layer = 0) const;

  // The number scripts compare state names by: 32-bit FNV-1a of the name's bytes.
  static std::int32_t StateHash(std::string_view name);

 protected:
  void OnCreate() override;
  void OnCloned() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  enum class Kind { Float, Int, Bool, Trigger };
  struct Parameter {
    std::string name;
    Kind kind;
    double value;
  };
  Parameter* Find(std::string_view name, std::string_view action);
  const Parameter* Find(std::string_view name, std::string_view action) const;
  Parameter* FindOfKind(std::string_view name, std::string_view action, bool numeric);
  int StateIndex(std::string_view name) const;
  void Enter(int state, double normalized_time);
  std::shared_ptr<const AnimationClip> ClipOf(int state) const;
  // Takes the first transition that holds; true when one was taken.
  bool TakeTransition();
  std::string Owner() const;

  std::shared_ptr<const AnimatorControllerAsset> controller_;
  std::vector<std::shared_ptr<const AnimationClip>> clips_;
  std::vector<Parameter> parameters_;
  int current_ = -1;  // index into the controller's states
  ClipPlayhead playhead_;
  int entries_ = 0;  // counts the states entered, so an event's receiver entering one is seen
  bool restart_on_enable_ = false;
};

}  // namespace engine
