#include "tests/support/box_font.h"

#include <array>
#include <map>
#include <string>

namespace testing_fonts {
namespace {

using Bytes = std::vector<std::uint8_t>;

void U16(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
void U32(Bytes& out, std::uint32_t value) {
  U16(out, static_cast<int>(value >> 16));
  U16(out, static_cast<int>(value & 0xFFFF));
}

constexpr int kFirstBox = 0x21, kLastBox = 0x7E;
constexpr int kBoxGlyphs = kLastBox - kFirstBox + 1;
constexpr int kGlyphCount = 2 + kBoxGlyphs;  // .notdef, space, the boxes

Bytes Head() {
  Bytes t;
  U32(t, 0x00010000);                     // version
  U32(t, 0x00010000);                     // font revision
  U32(t, 0);                              // checksum adjustment
  U32(t, 0x5F0F3CF5);                     // magic
  U16(t, 0x000B);                         // flags
  U16(t, 1000);                           // units per em
  for (int i = 0; i < 4; ++i) U32(t, 0);  // created, modified
  U16(t, 100);
  U16(t, 0);
  U16(t, 700);
  U16(t, 700);  // bounds
  U16(t, 0);    // mac style
  U16(t, 8);    // lowest readable size
  U16(t, 2);    // direction hint
  U16(t, 1);    // long loca offsets
  U16(t, 0);    // glyph data format
  return t;
}

Bytes Hhea() {
  Bytes t;
  U32(t, 0x00010000);
  U16(t, 800);
  U16(t, 0x10000 - 200);
  U16(t, 0);  // ascender, descender, line gap
  U16(t, 800);
  U16(t, 0);
  U16(t, 100);
  U16(t, 700);  // max advance, min lsb, min rsb, max extent
  U16(t, 1);
  U16(t, 0);
  U16(t, 0);  // caret
  for (int i = 0; i < 4; ++i) U16(t, 0);
  U16(t, 0);  // metric data format
  U16(t, kGlyphCount);
  return t;
}

Bytes Maxp() {
  Bytes t;
  U32(t, 0x00010000);
  U16(t, kGlyphCount);
  U16(t, 4);
  U16(t, 1);  // points, contours
  U16(t, 0);
  U16(t, 0);  // composites
  U16(t, 2);  // zones
  for (int i = 0; i < 8; ++i) U16(t, 0);
  return t;
}

Bytes Hmtx() {
  Bytes t;
  U16(t, 500);
  U16(t, 0);  // .notdef
  U16(t, 500);
  U16(t, 0);  // space
  for (int i = 0; i < kBoxGlyphs; ++i) {
    U16(t, 800);
    U16(t, 100);
  }
  return t;
}

Bytes BoxGlyph() {
  Bytes g;
  U16(g, 1);  // one contour
  U16(g, 100);
  U16(g, 0);
  U16(g, 700);
  U16(g, 700);
  U16(g, 3);                                      // last point
  U16(g, 0);                                      // no instructions
  for (int i = 0; i < 4; ++i) g.push_back(0x01);  // on-curve, 16-bit deltas
  // Clockwise: (100,0) (100,700) (700,700) (700,0).
  for (int dx : {100, 0, 600, 0}) U16(g, dx & 0xFFFF);
  for (int dy : {0, 700, 0, -700}) U16(g, dy & 0xFFFF);
  return g;
}

void GlyfAndLoca(Bytes& glyf, Bytes& loca) {
  U32(loca, 0);
  U32(loca, 0);  // .notdef: empty
  U32(loca, 0);  // space: empty
  const Bytes box = BoxGlyph();
  for (int i = 0; i < kBoxGlyphs; ++i) {
    glyf.insert(glyf.end(), box.begin(), box.end());
    U32(loca, static_cast<std::uint32_t>(glyf.size()));
  }
}

Bytes Cmap() {
  struct Segment {
    int start, end, first_glyph;
  };
  const std::array<Segment, 3> segments{
      {{0x20, 0x20, 1}, {kFirstBox, kLastBox, 2}, {0xFFFF, 0xFFFF, 0}}};
  Bytes sub;
  const int count = static_cast<int>(segments.size());
  U16(sub, 4);
  U16(sub, 16 + count * 8);  // length
  U16(sub, 0);
  U16(sub, count * 2);
  U16(sub, 4);
  U16(sub, 1);
  U16(sub, count * 2 - 4);  // search range, selector, shift
  for (const auto& s : segments) U16(sub, s.end);
  U16(sub, 0);
  for (const auto& s : segments) U16(sub, s.start);
  for (const auto& s : segments)
    U16(sub, s.first_glyph == 0 ? 1 : (s.first_glyph - s.start) & 0xFFFF);
  for (int i = 0; i < count; ++i) U16(sub, 0);
  Bytes t;
  U16(t, 0);
  U16(t, 1);  // version, one subtable
  U16(t, 3);
  U16(t, 1);
  U32(t, 12);  // Windows, Unicode BMP
  t.insert(t.end(), sub.begin(), sub.end());
  return t;
}

}  // namespace

std::vector<std::uint8_t> BoxFont() {
  std::map<std::string, Bytes> tables;  // sorted by tag, as the directory wants
  tables["head"] = Head();
  tables["hhea"] = Hhea();
  tables["maxp"] = Maxp();
  tables["hmtx"] = Hmtx();
  tables["cmap"] = Cmap();
  GlyfAndLoca(tables["glyf"], tables["loca"]);

  Bytes font;
  const int count = static_cast<int>(tables.size());
  U32(font, 0x00010000);
  U16(font, count);
  U16(font, 64);
  U16(font, 2);
  U16(font, count * 16 - 64);
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(count);
  Bytes body;
  for (auto& [tag, data] : tables) {
    while (data.size() % 4) data.push_back(0);
    for (char c : tag) font.push_back(static_cast<std::uint8_t>(c));
    U32(font, 0);  // checksum: FreeType does not verify it
    U32(font, offset + static_cast<std::uint32_t>(body.size()));
    U32(font, static_cast<std::uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
  }
  font.insert(font.end(), body.begin(), body.end());
  return font;
}

}  // namespace testing_fonts
