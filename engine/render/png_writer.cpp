/*
 * Encodes a frame's tightly packed RGBA rows, top row first, as a PNG and turns stb's zero result
 * into an exception.
 */
#include "engine/render/png_writer.h"

#include <stb_image_write.h>

#include <stdexcept>

namespace engine {

void WritePng(const std::string& path, const Pixels& pixels) {
  if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(),
                      pixels.width * 4))
    throw std::runtime_error("cannot write the PNG image " + path);
}

}  // namespace engine
