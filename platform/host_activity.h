#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// An argument of a host call: a Java string, boolean, int or long. Texts are viewed, not copied:
// a call's arguments outlive the call.
using HostValue = std::variant<std::string_view, bool, std::int32_t, std::int64_t>;

// The result a host call asks for. A string result may be null (std::nullopt).
enum class HostResult { Void, Boolean, Int, String };
using HostAnswer = std::variant<std::monostate, bool, std::int32_t, std::optional<std::string>>;

// A host call that failed: the method is missing, has another signature, or threw.
class HostCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The Android host activity: instance methods called by name, synchronously. On the desktop it
// is an embedded Java virtual machine's object or a stand-in of ours.
class HostActivity {
 public:
  virtual ~HostActivity() = default;
  // Calls `method` with `args` in order and converts its result; throws HostCallError.
  virtual HostAnswer Call(std::string_view method, std::span<const HostValue> args,
                          HostResult result) = 0;

  // The host activity of this run, looked up at every call: the installed one, or on a
  // (simulated) Android device without one, the stand-in. Elsewhere there is none and this
  // throws HostCallError.
  static HostActivity& Current();
  // Makes `host` the host activity of the process (nullptr goes back to the stand-in).
  static void Install(std::shared_ptr<HostActivity> host);
};

// Answers every call with a neutral result (false, 0, the empty text) and logs it, so an
// Android run needs no Java.
class StandInActivity : public HostActivity {
 public:
  HostAnswer Call(std::string_view method, std::span<const HostValue> args,
                  HostResult result) override;
};

// The neutral answer of each result kind: nothing, false, 0, the empty text.
HostAnswer NeutralAnswer(HostResult result);

// The text of a call for logs and errors: Vibration(500L), shareWXImage("a.png", true).
std::string DescribeCall(std::string_view method, std::span<const HostValue> args);

}  // namespace platform
