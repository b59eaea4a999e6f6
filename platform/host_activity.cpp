#include "platform/host_activity.h"

#include "engine/device.h"
#include "engine/log.h"

namespace platform {
namespace {

std::shared_ptr<HostActivity>& Installed() {
  static std::shared_ptr<HostActivity> host;
  return host;
}

std::string Describe(const HostValue& value) {
  struct {
    std::string operator()(std::string_view s) { return "\"" + std::string(s) + "\""; }
    std::string operator()(bool b) { return b ? "true" : "false"; }
    std::string operator()(std::int32_t i) { return std::to_string(i); }
    std::string operator()(std::int64_t l) { return std::to_string(l) + "L"; }
  } describe;
  return std::visit(describe, value);
}

}  // namespace

HostActivity& HostActivity::Current() {
  // The caller gets a plain reference without a share in the ownership, so it should not be kept
  // across an Install, which may destroy the object.
  if (const auto& host = Installed()) return *host;
  const engine::Platform running = engine::Device::Get().platform();
  if (running != engine::Platform::Android)
    throw HostCallError("there is no Android host activity on the platform " +
                        engine::PlatformName(running));
  static StandInActivity stand_in;
  return stand_in;
}

void HostActivity::Install(std::shared_ptr<HostActivity> host) {
  Installed() = std::move(host);
}

std::string DescribeCall(std::string_view method, std::span<const HostValue> args) {
  std::string text = std::string(method) + "(";
  for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + Describe(args[i]);
  return text + ")";
}

HostAnswer NeutralAnswer(HostResult result) {
  switch (result) {
    case HostResult::Void:
      break;
    case HostResult::Boolean:
      return false;
    case HostResult::Int:
      return std::int32_t{0};
    case HostResult::String:
      // A present but empty string, which a caller can tell from the std::nullopt that stands for
      // a Java null.
      return std::optional<std::string>(std::string());
  }
  return std::monostate{};
}

HostAnswer StandInActivity::Call(std::string_view method, std::span<const HostValue> args,
                                 HostResult result) {
  engine::Log::Info("stand-in host activity: " + DescribeCall(method, args));
  return NeutralAnswer(result);
}

}  // namespace platform
