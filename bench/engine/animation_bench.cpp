// One frame of the loop with N objects each playing a looping clip that moves, turns and scales
// a child and raises one event per loop; then the same with N state machines playing that clip.
// The counter "s_per_object" is the cost of a frame divided by the number of animated objects.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/loop.h"
#include "engine/world.h"

namespace {

std::shared_ptr<engine::AnimationClip> Clip() {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = "dance";
  clip->length = 1;
  clip->wrap_mode = engine::ClipWrap::Loop;
  using Property = engine::TransformCurve::Property;
  for (Property property : {Property::Position, Property::EulerRotation, Property::Scale}) {
    engine::TransformCurve curve;
    curve.path = "Arm";
    curve.property = property;
    for (int k = 0; k <= 8; ++k)
      curve.keys.push_back({k / 8.0f, glm::vec4(static_cast<float>(k % 3))});
    clip->curves.push_back(std::move(curve));
  }
  clip->events = {{0.5, "Nobody", ""}};
  return clip;
}

// A frame of the loop measured over `count` objects set up by `animate`.
template <class Animate>
void RunFrames(benchmark::State& state, Animate animate) {
  const int count = static_cast<int>(state.range(0));
  auto& world = engine::World::Get();
  for (int i = 0; i < count; ++i) {
    engine::SceneObject* object = engine::SceneObject::Create("dancer");
    engine::SceneObject::Create("Arm", &object->transform());
    animate(*object);
  }
  engine::Loop loop(world);
  loop.Step(1.0 / 30);  // first-frame hooks and path look-ups out of the way
  for (auto _ : state) loop.Step(1.0 / 30);
  state.counters["s_per_object"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  world.Shutdown();
}

void BM_ClipAnimations(benchmark::State& state) {
  const auto clip = Clip();
  RunFrames(state, [&](engine::SceneObject& object) {
    object.AddComponent<engine::ClipAnimation>()->AddClip(clip);
  });
}
BENCHMARK(BM_ClipAnimations)->Arg(100)->Arg(1000);

void BM_StateMachines(benchmark::State& state) {
  const auto clip = Clip();
  const std::string json = R"({"parameters": [{"name": "go", "type": "trigger"}],
      "states": [{"name": "Dance", "clip": "dance", "loop": true,
                  "transitions": [{"to": "Dance", "conditions": [{"parameter": "go"}]}]}]})";
  const auto controller = engine::AnimatorControllerAsset::Decode(
      "dancer", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  RunFrames(state, [&](engine::SceneObject& object) {
    auto* machine = object.AddComponent<engine::AnimationStateMachine>();
    machine->AddClip(clip);
    machine->set_controller(controller);
  });
}
BENCHMARK(BM_StateMachines)->Arg(100)->Arg(1000);

}  // namespace
