#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace engine {

class FontFace;

// The font texts use when they name none or theirs cannot be read: WenQuanYi Micro Hei, which
// covers Chinese as well as Latin text. It comes from the system's fonts-wqy-microhei package
// and is looked up at run time.
class BuiltinFont {
 public:
  static constexpr const char* kFileName = "wqy-microhei.ttc";

  // Where the font file is, or nullopt when no known folder holds it.
  static std::optional<std::filesystem::path> Find();
  // The opened font, shared by every text; nullptr (with one error in the log saying what is
  // missing) when the file is absent or unreadable.
  static std::shared_ptr<FontFace> Get();
};

}  // namespace engine
