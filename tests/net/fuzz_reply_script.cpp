// Fuzz target: arbitrary bytes read as a halldev reply script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/halldev/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const halldev::ReplyScript script = halldev::ReplyScript::Parse(
        std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    for (const halldev::ReplyRule& rule : script.replies) script.Find(rule.mainCmd, rule.subCmd);
  } catch (const halldev::ScriptError&) {
    // refused with a reason naming the file and the place
  }
  return 0;
}
