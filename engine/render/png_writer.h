#pragma once

#include <string>

#include "engine/render/render_surface.h"

namespace engine {

// Writes the pixels as a PNG file; throws std::runtime_error naming the path when it cannot.
void WritePng(const std::string& path, const Pixels& pixels);

}  // namespace engine
