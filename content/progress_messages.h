#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {
class IMessage;
}

namespace content {

// What receives the four progress messages of a content run, decoded.
class ProgressReceiver {
 public:
  virtual ~ProgressReceiver() = default;
  virtual void UpdateMessage(const std::vector<int32_t>& data) = 0;
  virtual void UpdateExtract(const std::string& data) = 0;
  virtual void UpdateDownload(const std::string& data) = 0;
  virtual void UpdateProgress(float data) = 0;
};

// "UpdateMessage", "UpdateExtract", "UpdateDownload", "UpdateProgress".
const std::vector<std::string>& ProgressMessageNames();

// Passes a message of one of the four names to the receiver: the integer array, the body's text
// or the fraction. Other names are ignored.
void DispatchProgressMessage(const core::IMessage& message, ProgressReceiver& receiver);

}  // namespace content
