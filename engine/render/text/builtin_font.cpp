/*
 * Looks for the fallback font in a fixed list of folders, opens it once and shares the result with
 * all callers. Problems are logged and give a null font rather than an exception.
 */
#include "engine/render/text/builtin_font.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "engine/log.h"
#include "engine/render/text/font_face.h"

namespace engine {
namespace {

// Searched in order; the first folder that holds the file wins.
constexpr const char* kFolders[] = {
    "/usr/share/fonts/truetype/wqy",
    "/usr/local/share/fonts/truetype/wqy",
    "/usr/share/fonts/wqy-microhei",
};

std::shared_ptr<FontFace> Load() {
  auto path = BuiltinFont::Find();
  if (!path) {
    std::string folders;
    for (const char* folder : kFolders)
      folders += std::string(folders.empty() ? "" : ", ") + folder;
    Log::Error(std::string("the built-in font ") + BuiltinFont::kFileName +
               " is missing (looked in " + folders +
               "; install fonts-wqy-microhei): texts without a font of their own are not drawn");
    return nullptr;
  }
  std::ifstream in(*path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  try {
    return FontFace::Open(std::move(bytes), path->string());
  } catch (const std::exception& e) {
    Log::Error("the built-in font " + path->string() + " cannot be read: " + e.what());
    return nullptr;
  }
}

}  // namespace

std::optional<std::filesystem::path> BuiltinFont::Find() {
  for (const char* folder : kFolders) {
    std::filesystem::path path = std::filesystem::path(folder) / kFileName;
    // The error_code overload reports an unreadable folder as false instead of throwing, so the
    // search moves on to the next one.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

std::shared_ptr<FontFace> BuiltinFont::Get() {
  static std::once_flag once;
  static std::shared_ptr<FontFace> font;
  // A null result is kept as well: the error is logged once, and a font installed later is not
  // noticed until the process restarts. call_once also makes simultaneous first callers wait for
  // the load.
  std::call_once(once, [] { font = Load(); });
  return font;
}

}  // namespace engine
