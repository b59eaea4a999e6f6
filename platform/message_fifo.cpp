/*
 * Turns bytes written to a named pipe into native messages. The constructor makes or checks the
 * FIFO, opens it and a wake pipe, and starts the reader thread last. Read collects bytes, cuts
 * them at newlines and hands the whole lines to SendLine. The destructor writes to the wake pipe,
 * joins the thread and only then closes the descriptors the thread was using.
 */
#include "platform/message_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/log.h"
#include "platform/native_messages.h"

namespace platform {
namespace {

std::runtime_error Failure(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

MessageFifo::MessageFifo(const std::string& path) : path_(path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // Only a missing path is made, open to its owner alone; another stat error, such as a
    // forbidden directory, is a failure.
    if (errno != ENOENT || mkfifo(path.c_str(), 0600) != 0)
      throw Failure("cannot make the message FIFO", path);
  } else if (!S_ISFIFO(info.st_mode)) {
    throw std::runtime_error(path + " is not a FIFO");
  }
  // Opened for writing too, so the FIFO stays open between writers instead of reporting its end.
  fifo_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fifo_ < 0) throw Failure("cannot open the message FIFO", path);
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    close(fifo_);
    throw Failure("cannot make a pipe for", path);
  }
  reader_ = std::thread([this] { Read(); });
}

MessageFifo::~MessageFifo() {
  const char stop = 0;
  if (write(wake_[1], &stop, 1) < 0) engine::Log::Error("the message FIFO reader did not stop");
  reader_.join();
  close(fifo_);
  close(wake_[0]);
  close(wake_[1]);
}

void MessageFifo::SendLine(std::string line) {
  // A line ended with CRLF keeps its carriage return after the cut at the newline; without this it
  // would end up in the text.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return;
  // Only the first blank separates: "OnShare a b" gives the method OnShare and the text "a b".
  const size_t blank = line.find(' ');
  if (blank == std::string::npos)
    NativeMessages::Send(NativeMessages::kManagerHost, line, "");
  else
    NativeMessages::Send(NativeMessages::kManagerHost, line.substr(0, blank),
                         line.substr(blank + 1));
}

void MessageFifo::Read() {
  std::string pending;
  bool dropping = false;  // inside a line that grew too long
  char chunk[4096];
  while (true) {
    pollfd fds[2] = {{fifo_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Waits without a time limit; a signal that interrupts the wait only starts it again.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      engine::Log::Error("the message FIFO " + path_ + " cannot be read: " + std::strerror(errno));
      return;
    }
    // Looked at before the FIFO, so stopping wins over waiting input, and an unfinished line is
    // discarded.
    if (fds[1].revents) return;
    const ssize_t got = read(fifo_, chunk, sizeof chunk);
    if (got <= 0) continue;
    pending.append(chunk, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!dropping) SendLine(pending.substr(start, end - start));
      // The newline ends the overlong line, whose tail was skipped just above; the next line is
      // sent again.
      dropping = false;
    }
    // Keeps the unfinished rest: from "A 1", a newline and "B", the first line is sent and "B"
    // waits for more bytes.
    pending.erase(0, start);
    // Measures only the unfinished line, as whole ones are gone by now. The flag outlasts the
    // clearing, so one endless line is warned about once.
    if (pending.size() > kMaxLine) {
      if (!dropping)
        engine::Log::Warning("a line of the message FIFO " + path_ + " is longer than " +
                             std::to_string(kMaxLine) + " bytes and is dropped");
      dropping = true;
      pending.clear();
    }
  }
}

}  // namespace platform
