#pragma once

#include <memory>
#include <vector>

#include "engine/animation/animation_clip.h"

namespace engine {

class ModelAsset;

// The model's animations as clips named after them ("Animation N" for an unnamed one, from 1),
// played once by default. Curve paths run from the object InstantiateModel names after the
// asset, through the node names ("Model/Root/Tip"); translation, rotation and scale channels keep
// their linear, step and cubic spline interpolation.
std::vector<std::shared_ptr<const AnimationClip>> ClipsFromModel(const ModelAsset& model);

}  // namespace engine
