#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace app {

// Passes lines on to another sink, but an error line already written is not written again: a
// script that fails in every frame logs its error once, then "(repeated N times)" at 10, 100,
// 1000 ... repeats. It remembers a bounded number of distinct errors.
class CollapsingLogSink : public engine::LogSink {
 public:
  static constexpr size_t kRemembered = 64;

  explicit CollapsingLogSink(std::shared_ptr<engine::LogSink> out) : out_(std::move(out)) {}
  void Write(engine::LogLevel level, std::string_view line) override;

 private:
  std::shared_ptr<engine::LogSink> out_;
  std::map<std::string, long, std::less<>> seen_;  // error text -> times written to us
};

}  // namespace app
