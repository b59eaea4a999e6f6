// Fuzz target: arbitrary bytes applied as the remote configuration document.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "content/remote_config.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    content::ApplyRemoteConfig(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    // refused with a reason: the start-up stops there
  }
  return 0;
}
