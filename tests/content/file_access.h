#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace content_test {

// Drops the privileged user's override of file permissions from this thread, and so from every
// thread it starts afterwards, so that a test can meet a folder it may not write to even when
// it runs as root; gives it back to this thread when it goes. Listed before the fixture's other
// bases, it takes effect before the fixture's threads exist (threads that were there before keep
// the override). Without privileges it changes nothing.
class WithoutFileAccessOverride {
 public:
  WithoutFileAccessOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) throw std::runtime_error("capget failed");
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header_, dropped) != 0) throw std::runtime_error("capset failed");
  }
  ~WithoutFileAccessOverride() { syscall(SYS_capset, &header_, saved_); }
  WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
  WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

}  // namespace content_test
