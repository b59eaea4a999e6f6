#include "engine/animation/model_clips.h"

#include <algorithm>
#include <string>

#include "engine/bundle/model_asset.h"

namespace engine {
namespace {

using Channel = ModelAnimationChannel;

// Each node's path below the model's own object; empty for nodes outside the scene.
std::vector<std::string> NodePaths(const ModelAsset& model) {
  std::vector<std::string> paths(model.nodes.size());
  auto walk = [&](auto&& self, int index, const std::string& above) -> void {
    paths[index] = above.empty() ? model.nodes[index].name : above + "/" + model.nodes[index].name;
    for (int child : model.nodes[index].children) self(self, child, paths[index]);
  };
  for (int top : model.roots) walk(walk, top, "");
  return paths;
}

TransformCurve CurveOf(const Channel& channel, const std::string& path) {
  TransformCurve curve;
  curve.path = path;
  curve.property =
      channel.property == Channel::Property::Translation ? TransformCurve::Property::Position
      : channel.property == Channel::Property::Rotation  ? TransformCurve::Property::Rotation
                                                         : TransformCurve::Property::Scale;
  const bool cubic = channel.interpolation == Channel::Interpolation::CubicSpline;
  const std::size_t stride = cubic ? 3 : 1;
  for (std::size_t i = 0; i < channel.times.size() && (i + 1) * stride <= channel.values.size();
       ++i) {
    CurveKey key;
    key.time = channel.times[i];
    key.interpolation = cubic ? KeyInterpolation::Bezier
                        : channel.interpolation == Channel::Interpolation::Step
                            ? KeyInterpolation::Stepped
                            : KeyInterpolation::Linear;
    if (cubic) {
      key.in_slope = channel.values[i * 3];
      key.value = channel.values[i * 3 + 1];
      key.out_slope = channel.values[i * 3 + 2];
    } else {
      key.value = channel.values[i];
    }
    curve.keys.push_back(key);
  }
  return curve;
}

}  // namespace

std::vector<std::shared_ptr<const AnimationClip>> ClipsFromModel(const ModelAsset& model) {
  const std::vector<std::string> paths = NodePaths(model);
  std::vector<std::shared_ptr<const AnimationClip>> clips;
  for (std::size_t i = 0; i < model.animations.size(); ++i) {
    const ModelAnimation& animation = model.animations[i];
    auto clip = std::make_shared<AnimationClip>();
    clip->name = animation.name.empty() ? "Animation " + std::to_string(i + 1) : animation.name;
    clip->length = animation.duration;
    for (const Channel& channel : animation.channels) {
      if (channel.node < 0 || static_cast<std::size_t>(channel.node) >= paths.size() ||
          paths[channel.node].empty())
        continue;
      TransformCurve curve = CurveOf(channel, paths[channel.node]);
      if (curve.keys.empty()) continue;
      clip->length = std::max<double>(clip->length, curve.keys.back().time);
      clip->curves.push_back(std::move(curve));
    }
    clips.push_back(std::move(clip));
  }
  return clips;
}

}  // namespace engine
