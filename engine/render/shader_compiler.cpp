/*
 * Turns a pass's GLSL sources into a linked program, adapting each stage to desktop GL or GL ES
 * before compiling it. Failures become a ShaderError built from the first line of the driver's
 * log, and the GL objects created so far are deleted before it leaves.
 */
#include "engine/render/shader_compiler.h"

#include <epoxy/gl.h>

#include <cctype>
#include <regex>
#include <vector>

namespace engine {
namespace {

constexpr const char* kAttributes[] = {"a_position", "a_uv",      "a_color",  "a_normal",
                                       "a_uv1",      "a_tangent", "a_joints", "a_weights"};

// "0:7(12): error: ..." (Mesa) or "0(7) : error ..." (others): the line and the message.
std::string FirstError(const std::string& log) {
  static const std::regex kLine(R"(^\s*\d+[:(](\d+)\)?(?:\(\d+\))?\s*:\s*(.*)$)");
  std::string first_line = log.substr(0, log.find('\n'));
  std::smatch match;
  if (std::regex_match(first_line, match, kLine))
    return "line " + match[1].str() + ": " + match[2].str();
  return first_line;
}

std::string Log(unsigned object, bool program) {
  int length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating zero and is 0 when there is no log, so one zeroed
  // byte is kept to make an empty string.
  std::vector<char> text(static_cast<size_t>(std::max(length, 1)));
  program ? glGetProgramInfoLog(object, length, nullptr, text.data())
          : glGetShaderInfoLog(object, length, nullptr, text.data());
  return std::string(text.data());
}

unsigned CompileStage(GLenum stage, const std::string& source, const std::string& context) {
  const bool fragment = stage == GL_FRAGMENT_SHADER;
  const std::string adapted = AdaptShaderSource(source, fragment);
  unsigned shader = glCreateShader(stage);
  const char* text = adapted.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  int ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    const std::string error = FirstError(Log(shader, false));
    glDeleteShader(shader);
    throw ShaderError(context + (fragment ? " fragment " : " vertex ") + error);
  }
  return shader;
}

}  // namespace

std::string AdaptShaderSource(const std::string& source, bool fragment) {
  if (epoxy_is_desktop_gl()) return source;
  // GLSL wants the version directive ahead of all other code, so the source's own one is removed
  // before the ES header goes in front.
  static const std::regex kVersion(R"(^\s*#version[^\n]*\n?)");
  std::string header = "#version 300 es\n";
  // ES fragment shaders have no default precision for float, and would fail to compile without
  // this line.
  if (fragment) header += "precision mediump float;\n";
  return header + std::regex_replace(source, kVersion, "", std::regex_constants::format_first_only);
}

unsigned CompileShaderPass(const std::string& shader_name, size_t pass_index,
                           const ShaderPass& pass) {
  const std::string context = "shader '" + shader_name + "' pass " + std::to_string(pass_index + 1);
  const unsigned vertex = CompileStage(GL_VERTEX_SHADER, pass.vertex_source, context);
  unsigned fragment = 0;
  // The vertex shader already exists here and has no owner, so a failing fragment stage must
  // delete it.
  try {
    fragment = CompileStage(GL_FRAGMENT_SHADER, pass.fragment_source, context);
  } catch (...) {
    glDeleteShader(vertex);
    throw;
  }
  const unsigned program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // The array index is the attribute location, so a_uv gets 1. Bindings take effect only at the
  // next link, hence before glLinkProgram.
  for (unsigned i = 0; i < std::size(kAttributes); ++i)
    glBindAttribLocation(program, i, kAttributes[i]);
  glLinkProgram(program);
  // A shader still attached is only marked for deletion and goes away together with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  int ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    const std::string error = FirstError(Log(program, true));
    glDeleteProgram(program);
    throw ShaderError(context + " link " + error);
  }
  return program;
}

}  // namespace engine
