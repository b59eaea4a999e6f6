#include "app/dev/collapsing_log_sink.h"

namespace app {
namespace {

bool PowerOfTen(long n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

}  // namespace

void CollapsingLogSink::Write(engine::LogLevel level, std::string_view line) {
  if (level != engine::LogLevel::Error) {
    out_->Write(level, line);
    return;
  }
  auto it = seen_.find(line);
  if (it == seen_.end()) {
    if (seen_.size() >= kRemembered) seen_.clear();
    seen_.emplace(std::string(line), 1);
    out_->Write(level, line);
    return;
  }
  const long repeats = it->second++;
  if (repeats >= 10 && PowerOfTen(repeats)) {
    const std::string_view first_line = line.substr(0, line.find('\n'));
    out_->Write(level,
                "(repeated " + std::to_string(repeats) + " times) " + std::string(first_line));
  }
}

}  // namespace app
