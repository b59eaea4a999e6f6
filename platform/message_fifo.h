#pragma once

#include <string>
#include <thread>

namespace platform {

// Native messages typed by hand or written by a test on the desktop: each line "Method text"
// read from a FIFO is sent to the manager host "GameManager" as the native message Method with
// the rest of the line as its text (a line without a blank has the empty text).
class MessageFifo {
 public:
  // Opens the FIFO, making it when `path` does not exist; throws std::runtime_error when the
  // path is something else or cannot be opened.
  explicit MessageFifo(const std::string& path);
  ~MessageFifo();
  MessageFifo(const MessageFifo&) = delete;
  MessageFifo& operator=(const MessageFifo&) = delete;

  // Longer lines are dropped with a warning.
  static constexpr size_t kMaxLine = 1 << 20;

  // Sends one line as a message; blank lines are skipped.
  static void SendLine(std::string line);

 private:
  void Read();

  std::string path_;
  int fifo_ = -1;
  int wake_[2] = {-1, -1};  // written to on destruction to stop the reader
  std::thread reader_;
};

}  // namespace platform
