#pragma once

#include <cstdint>
#include <vector>

namespace testing_fonts {

// A TrueType font made in memory for tests: 1000 units per em, ascender 800, descender -200;
// the space advances 500 units and every printable ASCII character is a solid box from
// (100, 0) to (700, 700) units with an advance of 800, so the ink of a text is predictable.
std::vector<std::uint8_t> BoxFont();

}  // namespace testing_fonts
