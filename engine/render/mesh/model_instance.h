#pragma once

#include <memory>

namespace engine {

class ModelAsset;
class SceneObject;
class Transform;

// Builds a model's node hierarchy as scene objects under `parent` (a root when null): one object
// named after the asset holding the scene's top nodes, each node an object of the node's name
// with its translation, rotation and scale. Nodes with a mesh get a MeshRenderer, or a
// SkinnedMeshRenderer whose bones are the joint nodes' objects; their materials show the base
// colour and texture ("Unlit/Texture", or "Unlit/Transparent" for blended materials; skinned:
// "Skinned/Unlit"). The objects' layer is the parent's (0 for a root). A model with animations
// gets a ClipAnimation on its own object holding them as clips (ClipsFromModel), the first one the
// default; none plays by itself.
SceneObject* InstantiateModel(const std::shared_ptr<ModelAsset>& model,
                              Transform* parent = nullptr);

}  // namespace engine
