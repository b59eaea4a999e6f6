#pragma once

#include <string>

namespace platform {

// Messages from the native side: (object name, method name, text), sent from any thread, reach
// the named method of that scene object on the main thread, on the next frame. Text that is not
// valid UTF-8 has each invalid sequence replaced by U+FFFD.
class NativeMessages {
 public:
  static inline const std::string kManagerHost = "GameManager";

  static void Send(const std::string& object, const std::string& method, const std::string& text);
  // Delivers at once, on the main thread; logs a message that finds no object or no method.
  static void Deliver(const std::string& object, const std::string& method,
                      const std::string& text);
};

}  // namespace platform
