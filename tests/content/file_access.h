#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace content_test {

// Drops the privileged user's override of file permissions from this thread, and so from every
// thread it starts afterwards, so that a test can meet a folder it may not write to even when
// it runs as root. Listed before the fixture's other bases, it takes effect before any thread
// exists. Without privileges it changes nothing.
class WithoutFileAccessOverride {
 public:
  WithoutFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) throw std::runtime_error("capget failed");
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header, data) != 0) throw std::runtime_error("capset failed");
  }
};

}  // namespace content_test
