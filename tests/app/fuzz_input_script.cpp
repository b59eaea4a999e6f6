// Fuzz target: arbitrary bytes read as the player's input file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    app::ParseInputScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const app::InputScriptError&) {
    // refused with the entry named: the player does not start
  }
  return 0;
}
