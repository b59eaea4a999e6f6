/*
 * Assembles a glTF document and its binary data side by side: the JSON in `doc`, the bytes in
 * `bin_`. Floats and Shorts pass their values to View, which appends the bytes and records a
 * buffer view, then add an accessor and return its index for use elsewhere in `doc`. Gltf and Glb
 * describe the buffer at the end, when its length is known, working on copies so that the builder
 * can be extended and written out again. SkinnedStrip uses these calls to build a complete skinned
 * model.
 */
#include "tests/support/gltf_builder.h"

#include <cstring>

namespace testing_models {
namespace {

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for digits that no input
// byte reaches. The single byte 0x4D becomes the group 0x4D0000, digits 19 and 16, hence "TQ==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = bytes[i] << 16;
    if (i + 1 < bytes.size()) group |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

// Numbers per element. A name not listed here counts as 16, which is how "MAT4" is handled.
int Count(const std::string& type) {
  return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
}

// Lowest byte first, as the GLB container requires whatever the host's byte order: 2 becomes 02 00
// 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

GltfBuilder::GltfBuilder() {
  doc = {{"asset", {{"version", "2.0"}}},
         {"buffers", nlohmann::json::array()},
         {"bufferViews", nlohmann::json::array()},
         {"accessors", nlohmann::json::array()}};
}

int GltfBuilder::View(const void* data, std::size_t size, int target) {
  while (bin_.size() % 4) bin_.push_back(0);
  // The padding above keeps the start aligned for floats: after a view of 6 bytes the next begins
  // at 8. The filler belongs to no view, as byteLength is the unpadded size.
  const std::size_t offset = bin_.size();
  bin_.resize(offset + size);
  std::memcpy(bin_.data() + offset, data, size);
  nlohmann::json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
  // Zero means no target, and the key is then left out.
  if (target) view["target"] = target;
  doc["bufferViews"].push_back(view);
  return static_cast<int>(doc["bufferViews"].size()) - 1;
}

int GltfBuilder::Floats(const std::vector<float>& values, const std::string& type) {
  const int view = View(values.data(), values.size() * sizeof(float), 0);
  // The count is in elements, not numbers: 18 floats of "VEC3" make 6.
  doc["accessors"].push_back({{"bufferView", view},
                              {"componentType", 5126},
                              {"count", values.size() / Count(type)},
                              {"type", type}});
  return static_cast<int>(doc["accessors"].size()) - 1;
}

int GltfBuilder::Shorts(const std::vector<std::uint16_t>& values, const std::string& type,
                        bool indices) {
  // Of the shorts, index data alone gets a target; joints pass 0.
  const int view = View(values.data(), values.size() * 2, indices ? 34963 : 0);
  doc["accessors"].push_back({{"bufferView", view},
                              {"componentType", 5123},
                              {"count", values.size() / Count(type)},
                              {"type", type}});
  return static_cast<int>(doc["accessors"].size()) - 1;
}

std::string GltfBuilder::Gltf() const {
  nlohmann::json out = doc;
  // A test that filled in "buffers" itself keeps its own entry.
  if (out["buffers"].empty())
    out["buffers"].push_back({{"byteLength", bin_.size()},
                              {"uri", "data:application/octet-stream;base64," + Base64(bin_)}});
  return out.dump();
}

std::vector<std::uint8_t> GltfBuilder::Glb() const {
  nlohmann::json out = doc;
  // No uri here: in a GLB, a first buffer without one refers to the BIN chunk.
  if (out["buffers"].empty()) out["buffers"].push_back({{"byteLength", bin_.size()}});
  std::string json = out.dump();
  while (json.size() % 4) json += ' ';
  // Chunks must end on a 4-byte boundary. The JSON is padded with spaces, which keep it valid, and
  // the binary with zeros; the buffer's byteLength still gives the size before this padding.
  std::vector<std::uint8_t> bin = bin_;
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> glb;
  PutU32(glb, 0x46546C67);  // "glTF"
  PutU32(glb, 2);
  // Whole file: a 12-byte header, then 8 bytes of length and type before each chunk. With 100
  // bytes of JSON and 8 of data that is 12 + 8 + 100 + 8 + 8 = 136.
  PutU32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  PutU32(glb, static_cast<std::uint32_t>(json.size()));
  PutU32(glb, 0x4E4F534A);  // "JSON"
  glb.insert(glb.end(), json.begin(), json.end());
  PutU32(glb, static_cast<std::uint32_t>(bin.size()));
  PutU32(glb, 0x004E4942);  // "BIN"
  glb.insert(glb.end(), bin.begin(), bin.end());
  return glb;
}

GltfBuilder SkinnedStrip() {
  GltfBuilder b;
  // Columns at x = 0, 1, 2; rows at y = 0, 1.
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
  // Two triangles per quad, all counter-clockwise seen from +z.
  const std::vector<std::uint16_t> indices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
  // Four slots per vertex, paired with the weights below. The numbers index the skin's joint list,
  // not the nodes: 0 is node 1 (Root), 1 is node 2 (Tip).
  const std::vector<std::uint16_t> joints = {0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0,
                                             0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  const std::vector<float> weights = {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0,
                                      1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0};
  // Root at the origin; Tip at x = 2, so its inverse bind matrix moves x back by 2.
  const std::vector<float> inverse_binds = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 1,
                                            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, 0, 0, 1};
  const int position = b.Floats(positions, "VEC3");
  const int index = b.Shorts(indices, "SCALAR", true);
  const int joint = b.Shorts(joints, "VEC4");
  const int weight = b.Floats(weights, "VEC4");
  const int inverse_bind = b.Floats(inverse_binds, "MAT4");
  // glTF requires bounds on a POSITION accessor; they must be changed together with the positions
  // above.
  b.doc["accessors"][position]["min"] = {0, 0, 0};
  b.doc["accessors"][position]["max"] = {2, 1, 0};
  b.doc["meshes"] = {
      {{"name", "Strip"},
       {"primitives",
        {{{"attributes", {{"POSITION", position}, {"JOINTS_0", joint}, {"WEIGHTS_0", weight}}},
          {"indices", index}}}}}};
  b.doc["skins"] = {{{"name", "Bones"}, {"joints", {1, 2}}, {"inverseBindMatrices", inverse_bind}}};
  b.doc["nodes"] = {{{"name", "Model"}, {"mesh", 0}, {"skin", 0}, {"children", {1}}},
                    {{"name", "Root"}, {"children", {2}}},
                    {{"name", "Tip"}, {"translation", {2, 0, 0}}}};
  b.doc["scenes"] = {{{"nodes", {0}}}};
  b.doc["scene"] = 0;
  return b;
}

}  // namespace testing_models
