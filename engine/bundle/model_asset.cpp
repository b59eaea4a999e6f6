/*
 * Decodes a glTF document held in memory, binary or text, into the engine's nodes, materials,
 * textures, skins, meshes and animations. ModelAsset::Decode has tinygltf parse it with file
 * access refused, then converts the parts through the Read functions, which get their numbers from
 * Reader after its bounds checks. Nodes come first because skins and animations are checked
 * against the node count, and a last pass over the nodes needs the finished meshes and skins. A
 * broken hierarchy stops the decode, while a bad texture, skin or mesh is logged and leaves an
 * empty entry, so later indices still match.
 */
#include "engine/bundle/model_asset.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <stdexcept>

#include "engine/bundle/texture_asset.h"
#include "engine/log.h"
#include "engine/render/mesh/mesh.h"

namespace engine {
namespace {

// An accessor without a buffer view is all zeros; beyond this count it is taken as an attempt
// to make the loader allocate without limit.
constexpr std::size_t kMaxZeroElements = 1u << 20;

// External files are never read: a model comes whole from its bundle.
bool NoFile(const std::string&, void*) {
  return false;
}
std::string SamePath(const std::string& path, void*) {
  return path;
}
bool NoRead(std::vector<unsigned char>*, std::string* error, const std::string& path, void*) {
  if (error) *error += "the file '" + path + "' is outside the model and is not read";
  return false;
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

// Keeps an image's encoded bytes; they are decoded as a texture after the model has parsed.
bool KeepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
  // Returning true without looking at the bytes keeps a damaged image from failing the whole
  // parse. The damage shows later, when TextureAsset::Decode gets these bytes and
  // ModelAsset::Decode catches what it throws. The size is 0 by 0 because nothing has been decoded
  // yet.
  image->image.assign(bytes, bytes + size);
  image->width = image->height = 0;
  return true;
}

// Gives checked access to the numbers in a model's buffers. It holds only a reference, so the
// model must outlive it and must not be changed while it is in use.
class Reader {
 public:
  explicit Reader(const tinygltf::Model& model) : model_(model) {}

  // The accessor's values, `components` per element, as floats (normalised integers become
  // 0..1 or -1..1). Throws std::runtime_error saying what is wrong.
  std::vector<float> Values(int index, const char* what, int& components) const {
    auto fail = [&](const std::string& problem) {
      return std::runtime_error(std::string(what) + ": " + problem);
    };
    if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size())
      throw fail("accessor " + std::to_string(index) + " is out of range");
    const tinygltf::Accessor& accessor = model_.accessors[index];
    // tinygltf answers -1 for a type it does not know. The check below turns that into an error
    // before either number is used as a size; 16 components is a 4 by 4 matrix, the largest
    // element.
    components = tinygltf::GetNumComponentsInType(accessor.type);
    const int component_size = tinygltf::GetComponentSizeInBytes(accessor.componentType);
    if (components < 1 || components > 16 || component_size <= 0)
      throw fail("accessor " + std::to_string(index) + " does not hold numbers");
    if (accessor.sparse.isSparse) throw fail("sparse accessors are not supported");
    // With no buffer behind it, nothing else bounds the count, so the limit has to be tested
    // before the allocation.
    if (accessor.bufferView < 0) {
      if (accessor.count > kMaxZeroElements)
        throw fail("accessor " + std::to_string(index) + " has too many elements");
      return std::vector<float>(accessor.count * components, 0.0f);
    }
    if (static_cast<std::size_t>(accessor.bufferView) >= model_.bufferViews.size())
      throw fail("buffer view " + std::to_string(accessor.bufferView) + " is out of range");
    const tinygltf::BufferView& view = model_.bufferViews[accessor.bufferView];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size())
      throw fail("buffer " + std::to_string(view.buffer) + " is missing");
    const std::vector<unsigned char>& buffer = model_.buffers[view.buffer].data;
    const std::size_t element = static_cast<std::size_t>(components) * component_size;
    // A stride of 0 means the elements are packed, so three floats advance by 12 bytes.
    // Interleaved data gives a larger stride.
    const std::size_t stride = view.byteStride ? view.byteStride : element;
    const std::size_t start = view.byteOffset + accessor.byteOffset;
    const std::size_t view_end = view.byteOffset + view.byteLength;
    // Each sum is compared with its first term to catch wrap-around, and the count is tested by
    // division because count times stride could overflow. The last element needs only its own
    // size, not a full stride. For a view of 48 bytes at offset 100, elements of 12 bytes and a
    // stride of 16, view_end is 148 and (148 - 100 - 12) / 16 is 2, so count may be at most 3; the
    // third element ends at byte 144.
    const bool fits =
        stride >= element && view_end >= view.byteOffset && view_end <= buffer.size() &&
        start >= view.byteOffset &&
        (accessor.count == 0 || (start <= view_end && element <= view_end - start &&
                                 (accessor.count - 1) <= (view_end - start - element) / stride));
    if (!fits) throw fail("accessor " + std::to_string(index) + " runs past its buffer");
    std::vector<float> out(accessor.count * components);
    for (std::size_t i = 0; i < accessor.count; ++i) {
      const unsigned char* at = buffer.data() + start + i * stride;
      for (int c = 0; c < components; ++c)
        out[i * components + c] =
            Component(at + c * component_size, accessor.componentType, accessor.normalized);
    }
    return out;
  }

  // The same, each element widened to four floats.
  std::vector<glm::vec4> Elements(int index, const char* what) const {
    // Values sets this to the accessor's width. Components the accessor lacks stay 0, so a
    // three-component colour arrives here with alpha 0; ReadMesh corrects that for COLOR_0.
    int components = 0;
    std::vector<float> values = Values(index, what, components);
    if (components > 4) throw std::runtime_error(std::string(what) + ": not a vector");
    std::vector<glm::vec4> out(values.size() / components, glm::vec4(0.0f));
    for (std::size_t i = 0; i < out.size(); ++i)
      for (int c = 0; c < components; ++c) out[i][c] = values[i * components + c];
    return out;
  }

  int Type(int accessor) const { return model_.accessors.at(accessor).type; }

 private:
  static float Component(const unsigned char* at, int type, bool normalized) {
    // The argument only selects the type to read. The bytes are copied with memcpy because a
    // buffer position need not be aligned for that type.
    auto read = [at]<class T>(T) {
      T value;
      std::memcpy(&value, at, sizeof value);
      return value;
    };
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
        // Signed integers have one more negative value than positive ones: -128 / 127 is about
        // -1.008, which the max brings back to -1.
        return normalized ? std::max(read(std::int8_t{}) / 127.0f, -1.0f) : read(std::int8_t{});
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? read(std::uint8_t{}) / 255.0f : read(std::uint8_t{});
      case TINYGLTF_COMPONENT_TYPE_SHORT:
        return normalized ? std::max(read(std::int16_t{}) / 32767.0f, -1.0f) : read(std::int16_t{});
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return normalized ? read(std::uint16_t{}) / 65535.0f : read(std::uint16_t{});
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return static_cast<float>(read(std::uint32_t{}));
      case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return read(float{});
      default:
        return 0.0f;
    }
  }

  const tinygltf::Model& model_;
};

// Adds one primitive's values to an array shared by the whole mesh. The resize first fills in
// vertices of earlier primitives that lacked the attribute, then count entries follow, taken from
// in or from fill when in is empty. If the first primitive has 4 vertices without normals and the
// second has 3 with them, the array gets 4 defaults and then 3 real values, 7 in all. When the
// array is already offset long, the resize changes nothing.
template <class T, class Convert>
void Append(std::vector<T>& out, const std::vector<glm::vec4>& in, std::size_t offset,
            std::size_t count, const T& fill, Convert convert) {
  out.resize(offset, fill);
  for (std::size_t i = 0; i < count; ++i) out.push_back(i < in.size() ? convert(in[i]) : fill);
}

// All primitives of a glTF mesh in one Mesh, one submesh each.
ModelMesh ReadMesh(const tinygltf::Model& model, const tinygltf::Mesh& source,
                   const Reader& reader) {
  ModelMesh out;
  auto mesh = std::make_shared<Mesh>(source.name);
  for (std::size_t p = 0; p < source.primitives.size(); ++p) {
    const tinygltf::Primitive& primitive = source.primitives[p];
    // tinygltf uses -1 for a mode that is not set, and glTF's default mode is triangles.
    if (primitive.mode != -1 && primitive.mode != TINYGLTF_MODE_TRIANGLES)
      throw std::runtime_error("primitive " + std::to_string(p) + " is not made of triangles");
    // An absent attribute gives an empty list, and the code below takes empty to mean absent.
    auto attribute = [&](const char* name) {
      auto it = primitive.attributes.find(name);
      return it == primitive.attributes.end() ? std::vector<glm::vec4>{}
                                              : reader.Elements(it->second, name);
    };
    const std::vector<glm::vec4> positions = attribute("POSITION");
    if (positions.empty())
      throw std::runtime_error("primitive " + std::to_string(p) + " has no positions");
    // Must be read before this primitive's positions are appended: it is the number of vertices
    // already in the mesh, used to pad the other attributes and to shift the indices.
    const std::size_t base = mesh->positions.size();
    const std::size_t n = positions.size();
    // Tells whether the primitive has the attribute, and throws if its length differs from the
    // positions, since the arrays are matched by vertex number.
    auto expect = [&](const std::vector<glm::vec4>& values, const char* name) {
      if (!values.empty() && values.size() != n)
        throw std::runtime_error(std::string(name) + " has " + std::to_string(values.size()) +
                                 " values for " + std::to_string(n) + " positions");
      return !values.empty();
    };
    auto v3 = [](const glm::vec4& v) { return glm::vec3(v); };
    // glTF counts v from the image's top row, textures here from the bottom one.
    auto uv = [](const glm::vec4& v) { return glm::vec2(v.x, 1.0f - v.y); };
    auto v4 = [](const glm::vec4& v) { return v; };
    Append(mesh->positions, positions, base, n, glm::vec3(0.0f), v3);
    const struct {
      const char* name;
      std::function<bool()> stored;  // an earlier primitive had it
      std::function<void(const std::vector<glm::vec4>&)> store;
    } attributes[] = {
        {"NORMAL", [&] { return !mesh->normals.empty(); },
         [&](const auto& v) { Append(mesh->normals, v, base, n, glm::vec3(0, 0, 1), v3); }},
        {"TANGENT", [&] { return !mesh->tangents.empty(); },
         [&](const auto& v) { Append(mesh->tangents, v, base, n, glm::vec4(1, 0, 0, 1), v4); }},
        {"TEXCOORD_0", [&] { return !mesh->uv0.empty(); },
         [&](const auto& v) { Append(mesh->uv0, v, base, n, glm::vec2(0.0f), uv); }},
        {"TEXCOORD_1", [&] { return !mesh->uv1.empty(); },
         [&](const auto& v) { Append(mesh->uv1, v, base, n, glm::vec2(0.0f), uv); }},
        {"COLOR_0", [&] { return !mesh->colors.empty(); },
         [&](const auto& v) {
           // Colours without alpha are opaque.
           const bool rgb =
               v.empty() || reader.Type(primitive.attributes.at("COLOR_0")) == TINYGLTF_TYPE_VEC3;
           // Without the forced 1, the 0 that Elements leaves in the fourth component would make
           // such a colour fully transparent. The test for an empty list comes first because at()
           // throws when the primitive has no COLOR_0.
           Append(mesh->colors, v, base, n, glm::vec4(1.0f),
                  [rgb](const glm::vec4& c) { return rgb ? glm::vec4(glm::vec3(c), 1.0f) : c; });
         }},
        {"JOINTS_0", [&] { return !mesh->joints.empty(); },
         [&](const auto& v) {
           // The clamp comes before the conversion because converting a float outside the range of
           // a 16-bit integer is undefined.
           Append(mesh->joints, v, base, n, glm::u16vec4(0), [](const glm::vec4& j) {
             return glm::u16vec4(glm::clamp(j, glm::vec4(0.0f), glm::vec4(65535.0f)));
           });
         }},
        {"WEIGHTS_0", [&] { return !mesh->weights.empty(); },
         [&](const auto& v) { Append(mesh->weights, v, base, n, glm::vec4(1, 0, 0, 0), v4); }},
    };
    // An attribute that only some primitives have takes its default value in the others.
    for (const auto& a : attributes) {
      // Storing an empty list is deliberate: once an earlier primitive has filled the array, this
      // one must add its n defaults to keep the array as long as the positions. An attribute no
      // primitive has is never stored, so its array stays empty.
      const std::vector<glm::vec4> values = attribute(a.name);
      if (expect(values, a.name) || a.stored()) a.store(values);
    }
    // The submesh starts where the index list ends now; its count is known only after this
    // primitive's indices are added.
    Mesh::Submesh submesh{static_cast<std::uint32_t>(mesh->indices.size()), 0};
    if (primitive.indices >= 0) {
      for (const glm::vec4& index : reader.Elements(primitive.indices, "indices")) {
        // Indices count from the primitive's own first vertex, so they are checked against n and
        // then moved by base. With base 4 and n 3, index 2 becomes 6 and index 3 is refused.
        if (index.x < 0 || index.x >= static_cast<float>(n))
          throw std::runtime_error("index " + std::to_string(static_cast<long long>(index.x)) +
                                   " is out of range (" + std::to_string(n) + " vertices)");
        mesh->indices.push_back(
            static_cast<std::uint32_t>(base + static_cast<std::size_t>(index.x)));
      }
    } else {
      // A primitive without indices uses its vertices in stored order, so it gets the indices base
      // to base + n - 1.
      for (std::size_t i = 0; i < n; ++i)
        mesh->indices.push_back(static_cast<std::uint32_t>(base + i));
    }
    submesh.index_count = static_cast<std::uint32_t>(mesh->indices.size()) - submesh.first_index;
    mesh->submeshes.push_back(submesh);
    // One entry per submesh, in the same order. A missing or out-of-range material becomes -1,
    // which does not fail the mesh.
    out.materials.push_back(primitive.material >= 0 &&
                                    static_cast<std::size_t>(primitive.material) <
                                        model.materials.size()
                                ? primitive.material
                                : -1);
  }
  // The mesh is checked once, when all primitives are in; the exception makes the caller log it
  // and use an empty mesh.
  if (std::string problem = mesh->Problem(); !problem.empty()) throw std::runtime_error(problem);
  out.mesh = std::move(mesh);
  return out;
}

ModelNode ReadNode(const tinygltf::Node& source, std::size_t index) {
  ModelNode node;
  node.name = source.name.empty() ? "Node " + std::to_string(index) : source.name;
  // A matrix takes precedence over separate translation, rotation and scale. Skew and perspective
  // are computed but dropped, as a node has no place for them. If the matrix cannot be decomposed,
  // the node keeps its default transform.
  if (source.matrix.size() == 16) {
    glm::dmat4 matrix = glm::make_mat4(source.matrix.data());
    glm::dvec3 skew;
    glm::dvec4 perspective;
    glm::dvec3 scale, translation;
    glm::dquat rotation;
    if (glm::decompose(matrix, scale, rotation, translation, skew, perspective)) {
      node.translation = translation;
      node.rotation = glm::quat(rotation);
      node.scale = scale;
    }
  } else {
    if (source.translation.size() == 3)
      node.translation = glm::vec3(glm::make_vec3(source.translation.data()));
    // glm's constructor takes w first, hence the index order 3, 0, 1, 2. Normalising removes
    // rounding left in the file, so the rotation adds no scale.
    if (source.rotation.size() == 4)  // glTF writes x, y, z, w
      node.rotation = glm::normalize(glm::quat(
          static_cast<float>(source.rotation[3]), static_cast<float>(source.rotation[0]),
          static_cast<float>(source.rotation[1]), static_cast<float>(source.rotation[2])));
    if (source.scale.size() == 3) node.scale = glm::vec3(glm::make_vec3(source.scale.data()));
  }
  node.children = source.children;
  node.mesh = source.mesh;
  node.skin = source.skin;
  return node;
}

// Every child index is a node, and every node has at most one parent and is not its own
// ancestor: the hierarchy is a forest.
void CheckHierarchy(const std::vector<ModelNode>& nodes) {
  // Holds the parent of each node, -1 for none. It serves both to detect a second parent and to
  // walk upwards below.
  std::vector<int> parent(nodes.size(), -1);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (int child : nodes[i].children) {
      if (child < 0 || static_cast<std::size_t>(child) >= nodes.size())
        throw std::runtime_error("node " + std::to_string(i) + " has child " +
                                 std::to_string(child) + ", which is out of range");
      // If nodes 0 and 2 both list node 1, the second visit finds parent[1] already 0 and throws.
      // A node that lists itself ends here too, as does a child listed twice by one node.
      if (parent[child] != -1 || static_cast<std::size_t>(child) == i)
        throw std::runtime_error("node " + std::to_string(child) + " has more than one parent");
      parent[child] = static_cast<int>(i);
    }
  // With single parents assured, a cycle is found by walking up from each node: a path without
  // repeats has fewer steps than there are nodes. If nodes 0 and 1 are each other's child, the
  // walk from 0 reaches step 3, which exceeds 2, and throws.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::size_t steps = 0;
    for (int at = parent[i]; at != -1; at = parent[at])
      if (++steps > nodes.size())
        throw std::runtime_error("node " + std::to_string(i) + " is its own ancestor");
  }
}

ModelSkin ReadSkin(const tinygltf::Skin& source, std::size_t node_count, const Reader& reader) {
  ModelSkin skin;
  skin.name = source.name;
  for (int joint : source.joints) {
    if (joint < 0 || static_cast<std::size_t>(joint) >= node_count)
      throw std::runtime_error("joint node " + std::to_string(joint) + " is out of range");
    skin.joints.push_back(joint);
  }
  if (skin.joints.size() > static_cast<std::size_t>(kMaxSkinBones))
    throw std::runtime_error(std::to_string(skin.joints.size()) + " joints are more than the " +
                             std::to_string(kMaxSkinBones) + " a skinned mesh may have");
  // Identity is glTF's default when a skin gives no matrices. Sizing the list here keeps it as
  // long as the joints in both cases.
  skin.inverse_bind_matrices.assign(skin.joints.size(), glm::mat4(1.0f));
  if (source.inverseBindMatrices >= 0) {
    int components = 0;
    std::vector<float> values =
        reader.Values(source.inverseBindMatrices, "inverse bind matrices", components);
    // Each matrix is 16 floats, so 3 joints need at least 48 values. More matrices than joints are
    // accepted and the rest ignored.
    if (components != 16 || values.size() / 16 < skin.joints.size())
      throw std::runtime_error("the inverse bind matrices do not cover every joint");
    for (std::size_t j = 0; j < skin.joints.size(); ++j)
      skin.inverse_bind_matrices[j] = glm::make_mat4(values.data() + j * 16);
  }
  return skin;
}

ModelAnimation ReadAnimation(const tinygltf::Animation& source, std::size_t node_count,
                             const Reader& reader, const std::string& asset) {
  using Channel = ModelAnimationChannel;
  ModelAnimation animation;
  animation.name = source.name;
  for (std::size_t c = 0; c < source.channels.size(); ++c) {
    const tinygltf::AnimationChannel& from = source.channels[c];
    const std::string where =
        "model " + asset + ": animation '" + source.name + "' channel " + std::to_string(c);
    static const std::pair<const char*, Channel::Property> kProperties[] = {
        {"translation", Channel::Property::Translation},
        {"rotation", Channel::Property::Rotation},
        {"scale", Channel::Property::Scale}};
    Channel channel;
    auto property = std::find_if(std::begin(kProperties), std::end(kProperties),
                                 [&](const auto& p) { return from.target_path == p.first; });
    if (property == std::end(kProperties)) continue;  // morph weights: nothing here has them
    channel.property = property->second;
    // The try covers a single channel, so a faulty one is logged and skipped while the others
    // still play.
    try {
      if (from.target_node < 0 || static_cast<std::size_t>(from.target_node) >= node_count)
        throw std::runtime_error("its node is out of range");
      if (from.sampler < 0 || static_cast<std::size_t>(from.sampler) >= source.samplers.size())
        throw std::runtime_error("its sampler is out of range");
      const tinygltf::AnimationSampler& sampler = source.samplers[from.sampler];
      channel.node = from.target_node;
      // An interpolation text that is neither of these two is read as linear, which is also glTF's
      // default.
      channel.interpolation = sampler.interpolation == "STEP" ? Channel::Interpolation::Step
                              : sampler.interpolation == "CUBICSPLINE"
                                  ? Channel::Interpolation::CubicSpline
                                  : Channel::Interpolation::Linear;
      for (const glm::vec4& time : reader.Elements(sampler.input, "times"))
        channel.times.push_back(time.x);
      channel.values = reader.Elements(sampler.output, "values");
      // A cubic spline stores an incoming tangent, a value and an outgoing tangent for each time,
      // so 2 times need 6 values; the other modes need 2.
      const std::size_t per_time =
          channel.interpolation == Channel::Interpolation::CubicSpline ? 3 : 1;
      if (channel.values.size() != channel.times.size() * per_time)
        throw std::runtime_error("its times and values do not pair up");
      // Equal neighbouring times pass, since only a decrease counts as out of order. The order
      // also makes back() the latest time for the duration below.
      if (!std::is_sorted(channel.times.begin(), channel.times.end()))
        throw std::runtime_error("its times are not in order");
    } catch (const std::exception& e) {
      Log::Error(where + " is left out: " + e.what());
      continue;
    }
    if (!channel.times.empty())
      animation.duration = std::max(animation.duration, channel.times.back());
    animation.channels.push_back(std::move(channel));
  }
  return animation;
}

ModelMaterial ReadMaterial(const tinygltf::Material& source, const tinygltf::Model& model) {
  ModelMaterial material;
  material.name = source.name;
  const auto& factor = source.pbrMetallicRoughness.baseColorFactor;
  if (factor.size() == 4)
    material.base_color = glm::vec4(factor[0], factor[1], factor[2], factor[3]);
  // glTF goes from material to texture to image, and the image index is what is kept, because the
  // asset's texture list has one entry per image. A broken link on the way leaves the material's
  // default.
  const int texture = source.pbrMetallicRoughness.baseColorTexture.index;
  if (texture >= 0 && static_cast<std::size_t>(texture) < model.textures.size()) {
    const int image = model.textures[texture].source;
    if (image >= 0 && static_cast<std::size_t>(image) < model.images.size())
      material.base_color_texture = image;
  }
  // Only BLEND sets this; OPAQUE and MASK materials both count as not blended.
  material.blend = source.alphaMode == "BLEND";
  material.double_sided = source.doubleSided;
  return material;
}

std::vector<int> SceneRoots(const tinygltf::Model& model, const std::vector<ModelNode>& nodes) {
  // Without a default scene the first one is used. Its node list is taken as it stands, even when
  // empty, apart from indices that are out of range.
  const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
  std::vector<int> roots;
  if (static_cast<std::size_t>(scene) < model.scenes.size()) {
    for (int node : model.scenes[scene].nodes)
      if (node >= 0 && static_cast<std::size_t>(node) < nodes.size()) roots.push_back(node);
    return roots;
  }
  // With no usable scene, the roots are the nodes that no other node lists as a child. The child
  // indices are used unchecked here, so CheckHierarchy must have run before.
  std::vector<bool> is_child(nodes.size(), false);
  for (const ModelNode& node : nodes)
    for (int child : node.children) is_child[child] = true;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!is_child[i]) roots.push_back(static_cast<int>(i));
  return roots;
}

}  // namespace

std::shared_ptr<ModelAsset> ModelAsset::Decode(std::string name,
                                               std::span<const std::uint8_t> bytes) {
  tinygltf::TinyGLTF loader;
  // The callbacks must be in place before loading, as the parser calls them while it resolves
  // buffers and images.
  loader.SetFsCallbacks({&NoFile, &SamePath, &NoRead, &NoWrite, nullptr});
  loader.SetImageLoader(&KeepEncodedImage, nullptr);
  tinygltf::Model model;
  std::string error, warning;
  // Binary glTF starts with these four bytes; anything else, including input shorter than that,
  // goes to the JSON parser.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  // The loader takes a 32-bit size. Clamping keeps a length such as 0x100000005 from wrapping to
  // 5.
  const auto size = static_cast<unsigned int>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
  const bool loaded =
      binary ? loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), size, "")
             : loader.LoadASCIIFromString(&model, &error, &warning,
                                          reinterpret_cast<const char*>(bytes.data()), size, "");
  if (!loaded) {
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    throw std::runtime_error("not a readable glTF model: " +
                             (error.empty() ? std::string("no reason given") : error));
  }

  auto asset = std::make_shared<ModelAsset>(name);
  const Reader reader(model);
  for (std::size_t i = 0; i < model.nodes.size(); ++i)
    asset->nodes.push_back(ReadNode(model.nodes[i], i));
  // Throws out of Decode, unlike the per-part errors below, because code that walks the tree
  // relies on valid indices and no cycles.
  CheckHierarchy(asset->nodes);
  asset->roots = SceneRoots(model, asset->nodes);

  for (const tinygltf::Material& material : model.materials)
    asset->materials.push_back(ReadMaterial(material, model));
  for (std::size_t i = 0; i < model.images.size(); ++i) {
    const tinygltf::Image& image = model.images[i];
    const std::string label =
        name + "/" + (image.name.empty() ? "image " + std::to_string(i) : image.name);
    try {
      asset->textures.push_back(TextureAsset::Decode(label, image.image));
    } catch (const std::exception& e) {
      Log::Error("model " + name + ": texture " + label + " does not decode: " + e.what());
      // The null entry holds the image's place, so the texture indices stored in the materials
      // still point at the right image.
      asset->textures.push_back(nullptr);
    }
  }

  for (std::size_t i = 0; i < model.skins.size(); ++i) {
    try {
      asset->skins.push_back(ReadSkin(model.skins[i], asset->nodes.size(), reader));
    } catch (const std::exception& e) {
      Log::Error("model " + name + ": skin " + std::to_string(i) + " is left out: " + e.what());
      // The empty skin keeps later skin numbers in step. With no joints, it makes the joint check
      // below empty a skinned mesh that uses it.
      asset->skins.push_back({model.skins[i].name, {}, {}});
    }
  }

  for (std::size_t i = 0; i < model.meshes.size(); ++i) {
    const tinygltf::Mesh& source = model.meshes[i];
    try {
      asset->meshes.push_back(ReadMesh(model, source, reader));
    } catch (const std::exception& e) {
      Log::Error("model " + name + ": mesh '" + source.name + "' is drawn empty: " + e.what());
      asset->meshes.push_back({std::make_shared<Mesh>(source.name), {}});
    }
  }

  // Runs after meshes and skins are complete, because it compares node references with the final
  // lists and joint numbers with the skin each node pairs with its mesh.
  for (std::size_t i = 0; i < asset->nodes.size(); ++i) {
    ModelNode& node = asset->nodes[i];
    if (node.mesh >= static_cast<int>(asset->meshes.size())) {
      Log::Error("model " + name + ": node '" + node.name + "' names mesh " +
                 std::to_string(node.mesh) + ", which is out of range");
      node.mesh = -1;
    }
    if (node.skin >= static_cast<int>(asset->skins.size())) {
      Log::Error("model " + name + ": node '" + node.name + "' names skin " +
                 std::to_string(node.skin) + ", which is out of range");
      node.skin = -1;
    }
    if (node.mesh < 0) continue;
    ModelMesh& mesh = asset->meshes[node.mesh];
    const int joints = node.skin >= 0 ? static_cast<int>(asset->skins[node.skin].joints.size()) : 0;
    // Joint numbers start at 0, so a skin of 10 joints allows at most 9. The check belongs here
    // and not in ReadMesh, since only a node says which skin goes with a mesh.
    if (mesh.mesh->skinned() && node.skin >= 0 && mesh.mesh->max_joint() >= joints) {
      Log::Error("model " + name + ": mesh '" + mesh.mesh->name() + "' is drawn empty: joint " +
                 std::to_string(mesh.mesh->max_joint()) + " is beyond skin " +
                 std::to_string(node.skin) + "'s " + std::to_string(joints) + " joints");
      // mesh refers to the entry in the asset's list, so the replacement applies to every node
      // that names this mesh, not just the current one.
      mesh = {std::make_shared<Mesh>(mesh.mesh->name()), {}};
    }
  }

  for (const tinygltf::Animation& animation : model.animations)
    asset->animations.push_back(ReadAnimation(animation, asset->nodes.size(), reader, name));
  return asset;
}

}  // namespace engine
