#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
namespace {
std::atomic<bool> g_enabled{true};
// The number of sinks, read without the lock: a line that no sink would take costs no locking.
std::atomic<size_t> g_sink_count{0};

// "[level] text" and a line break. A NUL inside the text is written as \0 (backslash, zero) so that
// nothing after it is lost and the file stays text.
std::string TextLine(LogLevel level, std::string_view line) {
  std::string text = "[" + std::string(LogLevelName(level)) + "] ";
  text.reserve(text.size() + line.size() + 1);
  for (char c : line) {
    if (c == '\0')
      text += "\\0";
    else
      text += c;
  }
  text += '\n';
  return text;
}

void WriteLine(std::FILE* file, LogLevel level, std::string_view line) {
  const std::string text = TextLine(level, line);
  // The size is passed explicitly and the line goes out in one call, line break included.
  std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

// A static inside a function is built at first use, so logging works even from another file's
// static initializers.
std::mutex& Log::Lock() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::shared_ptr<LogSink>>& Log::Sinks() {
  static std::vector<std::shared_ptr<LogSink>> sinks;
  return sinks;
}

void Log::Write(LogLevel level, std::string_view line) {
  if (!g_enabled.load(std::memory_order_relaxed)) return;
  if (g_sink_count.load(std::memory_order_acquire) == 0) return;
  std::lock_guard lock(Lock());
  for (auto& sink : Sinks()) sink->Write(level, line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(Lock());
  Sinks().push_back(std::move(sink));
  g_sink_count.store(Sinks().size(), std::memory_order_release);
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(Lock());
  auto& sinks = Sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  g_sink_count.store(sinks.size(), std::memory_order_release);
}

void Log::SetEnabled(bool enabled) {
  g_enabled = enabled;
}
bool Log::Enabled() {
  return g_enabled;
}

void StderrSink::Write(LogLevel level, std::string_view line) {
  WriteLine(stderr, level, line);
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
  // Throwing here means the destructor never runs, so fclose is not given a null file.
  if (!file_)
    throw std::runtime_error("cannot open log file " + path + ": " + std::strerror(errno));
}

FileSink::~FileSink() {
  std::fclose(file_);
}

void FileSink::Write(LogLevel level, std::string_view line) {
  WriteLine(file_, level, line);
  // Flushed line by line, so lines already logged are not lost in the buffer if the process
  // crashes.
  std::fflush(file_);
}

void CaptureSink::Write(LogLevel level, std::string_view line) {
  // Readers do not hold the log's lock, so the captured lines need a mutex of their own.
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(line)});
}

std::vector<CaptureSink::Line> CaptureSink::Lines() const {
  // The copy is made under the lock, so the caller can walk it while logging continues.
  std::lock_guard lock(mutex_);
  return lines_;
}

bool CaptureSink::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

bool CaptureSink::Contains(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    // Level and fragment must match on the same line.
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}

void CaptureSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) {
  Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  Log::RemoveSink(sink_);
}

}  // namespace engine
