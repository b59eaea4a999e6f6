#pragma once

#include <string>

#include "engine/render/shader.h"

namespace engine {

// Compiles and links one pass of a shader in the current GL context, with the vertex inputs at
// the locations shader.h lists. Throws ShaderError naming the shader, the pass (counted from 1),
// the stage and the line of the first error: "shader 'Cards/Glow' pass 2 fragment line 7: ...".
unsigned CompileShaderPass(const std::string& shader_name, size_t pass_index,
                           const ShaderPass& pass);

// The GLSL of a pass as the current context wants it: unchanged for desktop OpenGL 3.3 core;
// with "#version 300 es" and default precisions for OpenGL ES 3.0.
std::string AdaptShaderSource(const std::string& source, bool fragment);

}  // namespace engine
