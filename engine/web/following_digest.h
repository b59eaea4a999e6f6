#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace engine::web_detail {

// The MD5 of a file that another thread is still writing, computed on a thread of its own that
// reads back (from the page cache) what has been written so far: the digest of a download then
// costs the transfer thread nothing, and the check is ready almost as soon as the last byte is.
class FollowingDigest {
 public:
  // `fd` must stay open, and readable, until Finish returns.
  explicit FollowingDigest(int fd);
  ~FollowingDigest();
  FollowingDigest(const FollowingDigest&) = delete;
  FollowingDigest& operator=(const FollowingDigest&) = delete;

  // The writer has written `total` bytes from the start of the file.
  void Written(std::uint64_t total);
  // Waits until every written byte is hashed and returns the digest as 32 lower-case
  // hexadecimal characters, or the empty text when the file could not be read back.
  std::string Finish();

 private:
  void Run();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;
  bool finishing_ = false;
  bool stopping_ = false;
  std::string digest_;
  std::thread thread_;
};

}  // namespace engine::web_detail
