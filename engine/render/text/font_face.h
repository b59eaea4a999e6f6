#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace engine {

// One glyph of shaped text, in pixels at the size it was shaped for.
struct ShapedGlyph {
  std::uint32_t glyph = 0;    // glyph index in the face
  std::uint32_t cluster = 0;  // byte offset of the character it came from
  float x_advance = 0;
  float x_offset = 0;
  float y_offset = 0;
};

// A glyph's coverage bitmap, rows from the top, and where it sits relative to the pen.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;  // pen to the bitmap's left edge
  int top = 0;   // baseline to the bitmap's top edge (up)
  std::vector<std::uint8_t> coverage;
};

// Vertical metrics of a face at one pixel size.
struct LineMetrics {
  float ascender = 0;
  float descender = 0;  // negative below the baseline
  float line_height = 0;
};

// A font file opened with FreeType (face 0 of a collection) and shaped with HarfBuzz. Each face
// has its own FreeType library, so faces may be opened on any thread; using one face is
// serialised by its own lock.
class FontFace {
 public:
  // Opens font file bytes; throws std::runtime_error with FreeType's reason when they are not a
  // font it can read. `label` names the font in errors.
  static std::shared_ptr<FontFace> Open(std::vector<std::uint8_t> bytes, std::string label);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& label() const { return label_; }
  std::string family() const;
  // Unique for the life of the process, unlike the face's address: glyph caches key on it.
  std::uint64_t id() const { return id_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Shapes one line of UTF-8 text (no line breaks) at `pixel_size`.
  std::vector<ShapedGlyph> Shape(std::string_view utf8, int pixel_size);
  LineMetrics Metrics(int pixel_size);
  GlyphBitmap Rasterise(std::uint32_t glyph, int pixel_size);

 private:
  FontFace(std::vector<std::uint8_t> bytes, std::string label);
  void UseSize(int pixel_size);  // under mutex_

  std::string label_;
  std::uint64_t id_;
  std::vector<std::uint8_t> bytes_;  // FreeType reads the face from these bytes
  std::mutex mutex_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  hb_font_t* shaper_ = nullptr;
  int pixel_size_ = 0;
};

}  // namespace engine
