#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

// Where log lines go. Sinks are called under the log's lock, one line at a time.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

// The process-wide log: three levels, callable from any thread.
class Log {
 public:
  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }
  static void Write(LogLevel level, std::string_view line);

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  // Turns output on or off as a whole (the game manager switches it on at start-up).
  static void SetEnabled(bool enabled);
  static bool Enabled();

 private:
  static std::mutex& Lock();
  static std::vector<std::shared_ptr<LogSink>>& Sinks();
};

class StderrSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view line) override;
};

// Appends every line to a file, flushing each so a killed process leaves a complete log.
class FileSink : public LogSink {
 public:
  explicit FileSink(const std::string& path);  // throws std::runtime_error when it cannot open
  ~FileSink() override;
  void Write(LogLevel level, std::string_view line) override;

 private:
  std::FILE* file_;
};

// Keeps every line in memory so tests can assert on what was logged.
class CaptureSink : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  void Write(LogLevel level, std::string_view line) override;
  std::vector<Line> Lines() const;
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// Installs a capture sink for the lifetime of the guard.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  CaptureSink& operator*() const { return *sink_; }
  CaptureSink* operator->() const { return sink_.get(); }

 private:
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace engine
