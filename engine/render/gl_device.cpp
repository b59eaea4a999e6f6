/*
 * Turns a DrawList into GL calls, making the GL objects it needs on the way. DrawPass copies the
 * quads into one buffer in item order, joins neighbouring items into batches, and for each batch
 * and pass takes a program from ProgramFor and has BindPass set state, uniforms and textures.
 * BindPass gets its textures from TextureFor, which uploads again when an asset's version has
 * changed. The texture cache is keyed by address, with a weak owner that tells a live asset from
 * one that is gone. The constructor, the drawing and the destructor all need the same GL context
 * current.
 */
#include "engine/render/gl_device.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include "engine/bundle/texture_asset.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/shader_compiler.h"

namespace engine {
namespace {

// Uses just the position and the two matrices. A material's other uniforms have no location here,
// so BindPass skips them.
constexpr const char* kErrorVertex = R"(#version 330 core
in vec3 a_position;
uniform mat4 u_view_projection;
uniform mat4 u_model;
void main() { gl_Position = u_view_projection * u_model * vec4(a_position, 1.0); }
)";
constexpr const char* kErrorFragment = R"(#version 330 core
out vec4 frag_color;
void main() { frag_color = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// Sets each of these states both ways, on or off, because GL keeps whatever the previous pass
// left.
void ApplyPassState(const ShaderPass& pass) {
  if (pass.blend == BlendMode::Off) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA for both would give 0.5.
    if (pass.blend == BlendMode::Alpha)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  }
  pass.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  glDepthMask(pass.depth_write ? GL_TRUE : GL_FALSE);
  pass.cull_back ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

// The matrices must be exactly equal, because a batch has a single u_model. Meshes never join a
// batch, as each issues its own draw.
bool SameBatch(const DrawList::Item& a, const DrawList::Item& b) {
  return a.mesh < 0 && b.mesh < 0 && a.material == b.material && a.texture == b.texture &&
         a.model == b.model;
}

}  // namespace

int GlDevice::Program::Uniform(const std::string& name) {
  auto it = locations.find(name);
  // A missing uniform is cached too, as -1, so GL is asked once per name and program.
  if (it == locations.end())
    it = locations.emplace(name, glGetUniformLocation(id, name.c_str())).first;
  return it->second;
}

GlDevice::GlDevice() {
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  glGenBuffers(1, &vertex_buffer_);
  glGenBuffers(1, &index_buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  // The vertex array records this binding, so binding the array later brings the index buffer with
  // it. The vertex buffer is recorded through the attribute pointers below instead.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  constexpr GLsizei kStride = sizeof(QuadVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the bytes to 0 to 1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glBindVertexArray(0);
}

GlDevice::~GlDevice() {
  // Goes first, so that the destructors of these objects run while the rest of the device still
  // exists.
  resources_.clear();
  for (auto& [key, program] : programs_) glDeleteProgram(program->id);
  if (error_program_) glDeleteProgram(error_program_->id);
  for (auto& [key, texture] : textures_) Release(texture);
  glDeleteBuffers(1, &vertex_buffer_);
  glDeleteBuffers(1, &index_buffer_);
  glDeleteVertexArrays(1, &vertex_array_);
}

GlDevice::Program& GlDevice::ErrorProgram() {
  if (!error_program_) {
    error_program_ = std::make_unique<Program>();
    error_program_->id =
        CompileShaderPass("error", 0, ShaderPass{kErrorVertex, kErrorFragment, BlendMode::Off});
  }
  return *error_program_;
}

GlDevice::Program& GlDevice::ProgramFor(const Shader& shader, size_t pass_index) {
  auto& program = programs_[{&shader, pass_index}];
  // A pass that fails to compile keeps its entry with id 0, so later frames neither compile nor
  // log it again. It draws with the error program but keeps its own blend, depth and cull state,
  // which BindPass reads from the shader's pass.
  if (!program) {
    program = std::make_unique<Program>();
    try {
      program->id = CompileShaderPass(shader.name(), pass_index, shader.passes()[pass_index]);
    } catch (const ShaderError& e) {
      Log::Error(std::string(e.what()) + "; it draws magenta");
    }
  }
  return program->id ? *program : ErrorProgram();
}

void GlDevice::Upload(GpuTexture& gpu, const TextureAsset& texture) {
  if (!gpu.id) glGenTextures(1, &gpu.id);
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  if (dynamic_cast<const RenderTexture*>(&texture)) {
    // The null pointer allocates storage without filling it; the pixels come from drawing into the
    // framebuffer.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // There is one level only, so the filter must be one without mipmaps. GL's default expects a
    // full chain and would leave the texture incomplete.
    const GLint filter = texture.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gpu.version = texture.version();
    return;
  }
  const TextureAsset* source = &texture;
  std::shared_ptr<TextureAsset> stand_in;
  if (texture.width() > max_texture_size_ || texture.height() > max_texture_size_) {
    Log::Error("texture '" + texture.name() + "' of " + std::to_string(texture.width()) + "x" +
               std::to_string(texture.height()) + " pixels is over the GL limit of " +
               std::to_string(max_texture_size_) + "; it draws magenta");
    stand_in = TextureAsset::Missing();
    source = stand_in.get();
  }
  // Texture coordinates count from the bottom row, images are stored from the top.
  const size_t row = static_cast<size_t>(source->width()) * 4;
  std::vector<std::uint8_t> flipped(source->rgba().size());
  // Row y lands in row height - 1 - y: in an image 3 rows high, row 0 goes to row 2.
  for (int y = 0; y < source->height(); ++y)
    std::copy_n(source->rgba().begin() + y * row, row,
                flipped.begin() + (source->height() - 1 - y) * row);
  // Rows are packed without padding. With an alignment of 8 left by other code, a row of 3 pixels
  // (12 bytes) would be read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source->width(), source->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, flipped.data());
  const bool mips = texture.mipmaps && !stand_in;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  const FilterMode filter = stand_in ? FilterMode::Point : texture.filter;
  GLint min_filter = GL_NEAREST, mag_filter = GL_NEAREST;
  if (filter != FilterMode::Point) {
    mag_filter = GL_LINEAR;
    // Without mipmaps this must stay plain GL_LINEAR. With them, trilinear blends between two
    // levels, while the other smooth mode samples the nearest one.
    min_filter = !mips                             ? GL_LINEAR
                 : filter == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                   : GL_LINEAR_MIPMAP_NEAREST;
  } else if (mips) {
    min_filter = GL_NEAREST_MIPMAP_NEAREST;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  const GLint wrap = texture.wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  gpu.version = texture.version();
}

unsigned GlDevice::TextureFor(const TextureAsset& texture) {
  GpuTexture& gpu = textures_[&texture];
  const auto owner = texture.weak_from_this();
  // Neither owner ordering before the other means both share one control block. A new entry has an
  // empty owner, which counts as expired, so it goes through the same reset and starts at version
  // -1. Textures must be held by a shared_ptr to be cached: without an owner, each call would
  // upload again.
  const bool same_owner =
      !gpu.owner.owner_before(owner) && !owner.owner_before(gpu.owner) && !gpu.owner.expired();
  if (!same_owner) {
    // A new texture at the address of one that is gone.
    Release(gpu);
    gpu = GpuTexture{owner};
  }
  if (gpu.version != texture.version()) Upload(gpu, texture);
  return gpu.id;
}

void GlDevice::BindRenderTexture(const RenderTexture& texture) {
  // Must come before the entry is read: it creates the entry, or replaces a stale one, whose
  // framebuffer then starts at 0 and is made below.
  const unsigned color = TextureFor(texture);
  GpuTexture& gpu = textures_[&texture];
  if (!gpu.framebuffer) {
    glGenFramebuffers(1, &gpu.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenRenderbuffers(1, &gpu.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, gpu.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture.width(), texture.height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              gpu.depth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
}

// Leaves the fields as they are, so a caller must overwrite or drop the entry afterwards. GL
// ignores an id of 0, which a new entry has.
void GlDevice::Release(const GpuTexture& gpu) {
  glDeleteTextures(1, &gpu.id);
  if (gpu.framebuffer) {
    glDeleteFramebuffers(1, &gpu.framebuffer);
    glDeleteRenderbuffers(1, &gpu.depth);
  }
}

void GlDevice::CollectReleasedTextures() {
  // Assets do not tell the device when they go; the expired owner shows it, and the GL objects are
  // freed here, at the start of a draw.
  std::erase_if(textures_, [this](auto& entry) {
    if (!entry.second.owner.expired()) return false;
    Release(entry.second);
    return true;
  });
}

void GlDevice::BindPass(Program& program, const ShaderPass& pass, const Material& material,
                        const TextureAsset* main_texture, const glm::mat4& view_projection,
                        const glm::mat4& model) {
  // Comes first because glUniform calls write to the program in use.
  glUseProgram(program.id);
  ApplyPassState(pass);
  glUniformMatrix4fv(program.Uniform("u_view_projection"), 1, GL_FALSE,
                     glm::value_ptr(view_projection));
  glUniformMatrix4fv(program.Uniform("u_model"), 1, GL_FALSE, glm::value_ptr(model));
  // The main texture is there even when the material does not name it: a sprite's or an
  // effect's source, or white.
  int unit = 0;
  if (!material.GetTexture(Material::kMainTexture)) {
    const int st = program.Uniform(std::string(Material::kMainTexture) + "_ST");
    // Uniform values stay in the program between draws, so without this reset the tiling of the
    // previous material would carry over.
    if (st >= 0) glUniform4f(st, 1, 1, 0, 0);
    const int location = program.Uniform(Material::kMainTexture);
    if (location >= 0) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D,
                    TextureFor(main_texture ? *main_texture : *Material::WhiteTexture()));
      glUniform1i(location, unit++);
    }
  }
  for (const auto& [name, value] : material.values()) {
    const int location = program.Uniform(name);
    if (const float* number = std::get_if<float>(&value)) {
      if (location >= 0) glUniform1f(location, *number);
    } else if (const glm::vec4* color = std::get_if<glm::vec4>(&value)) {
      if (location >= 0) glUniform4fv(location, 1, glm::value_ptr(*color));
    } else if (const TextureSlot* slot = std::get_if<TextureSlot>(&value)) {
      const int st = program.Uniform(name + "_ST");
      if (st >= 0) glUniform4f(st, slot->tiling.x, slot->tiling.y, slot->offset.x, slot->offset.y);
      if (location < 0) continue;
      // A main texture given by the draw replaces the material's own, but the tiling and offset
      // set above are still the material's.
      const TextureAsset* texture =
          main_texture && name == Material::kMainTexture ? main_texture : slot->texture.get();
      // The unit is chosen before TextureFor runs, since an upload binds its texture to the active
      // unit. The other way round it would displace the texture bound just before.
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, TextureFor(texture ? *texture : *Material::WhiteTexture()));
      glUniform1i(location, unit++);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void GlDevice::DrawPass(const DrawList& list, const glm::mat4& view_projection, int only_pass) {
  CollectReleasedTextures();
  const auto& items = list.items();
  if (items.empty()) return;
  // The quads in drawing order, so every batch is one range of the buffer.
  auto& quads = ordered_quads_;
  quads.clear();
  ordered_first_.clear();
  for (const auto& item : items) {
    // Meshes get an entry too, so that index i matches items[i]: items of 2 quads, a mesh and 3
    // quads give 0, 2, 2.
    ordered_first_.push_back(static_cast<std::uint32_t>(quads.size()));
    quads.insert(quads.end(), list.quads().begin() + item.first_quad,
                 list.quads().begin() + item.first_quad + item.quad_count);
  }
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(Quad)), quads.data(),
               GL_STREAM_DRAW);
  // The index pattern depends only on the quad's number (quad 1 is 4, 5, 6, 4, 6, 7), so the
  // buffer is rebuilt just when it has to grow.
  if (quads.size() > index_capacity_quads_) {
    std::vector<std::uint32_t> indices;
    indices.reserve(quads.size() * 6);
    for (std::uint32_t q = 0; q < quads.size(); ++q)
      for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + corner);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4),
                 indices.data(), GL_STATIC_DRAW);
    index_capacity_quads_ = quads.size();
  }
  for (size_t i = 0; i < items.size();) {
    const DrawList::Item& first = items[i];
    size_t end = i + 1;
    std::uint32_t count = first.quad_count;
    // Only neighbours are joined, so the list's order holds: materials A, B, A make three batches.
    while (end < items.size() && SameBatch(items[end - 1], items[end]))
      count += items[end++].quad_count;
    const Shader& shader = *first.material->shader();
    // All passes of a batch are drawn before the next batch starts. An only_pass beyond the
    // shader's last pass draws nothing.
    for (size_t p = 0; p < shader.passes().size(); ++p) {
      if (only_pass >= 0 && p != static_cast<size_t>(only_pass)) continue;
      Program& program = ProgramFor(shader, p);
      BindPass(program, shader.passes()[p], *first.material, first.texture, view_projection,
               first.model);
      if (first.mesh >= 0) {
        const auto& mesh = list.meshes()[first.mesh];
        mesh.draw(
            BoundPass{this, program.id, [&program](const char* name) { return program.Uniform(name); }});
        // The mesh has bound its own vertex array, and the next quad batch needs this one.
        glBindVertexArray(vertex_array_);
      } else {
        // The offset is in bytes, at 6 indices of 4 bytes per quad: a batch that starts at quad 2
        // begins at byte 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(ordered_first_[i]) * 6 * 4));
      }
      ++draw_calls_;
    }
    i = end;
  }
  glBindVertexArray(0);
}

}  // namespace engine
