#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "platform/host_activity.h"

namespace platform_test {

// A host activity that journals each call (also to the log, so tests see the order of log lines
// and calls) and answers from a table by method name, neutrally otherwise.
class RecordingHost : public platform::HostActivity {
 public:
  std::vector<std::string> calls;
  std::map<std::string, platform::HostAnswer, std::less<>> answers;

  platform::HostAnswer Call(std::string_view method, std::span<const platform::HostValue> args,
                            platform::HostResult result) override {
    calls.push_back(platform::DescribeCall(method, args));
    engine::Log::Info("host call " + calls.back());
    if (auto it = answers.find(method); it != answers.end()) return it->second;
    return platform::NeutralAnswer(result);
  }
};

}  // namespace platform_test
