/*
 * Supplies the names a receiver registers for and the decoder that turns each such message into a
 * call on that receiver.
 */
#include "content/progress_messages.h"

#include <any>

#include "core/message.h"

namespace content {

const std::vector<std::string>& ProgressMessageNames() {
  static const std::vector<std::string> names = {
      core::NotiConst::UPDATE_MESSAGE, core::NotiConst::UPDATE_EXTRACT,
      core::NotiConst::UPDATE_DOWNLOAD, core::NotiConst::UPDATE_PROGRESS};
  return names;
}

void DispatchProgressMessage(const core::IMessage& message, ProgressReceiver& receiver) {
  const std::string& name = message.Name();
  const std::any& body = message.Body();
  if (name == core::NotiConst::UPDATE_MESSAGE) {
    // The pointer form of any_cast gives null for another type, so a body of the wrong type is
    // dropped without an exception.
    if (const auto* data = std::any_cast<std::vector<int32_t>>(&body))
      receiver.UpdateMessage(*data);
  } else if (name == core::NotiConst::UPDATE_EXTRACT) {
    receiver.UpdateExtract(core::BodyText(body));
  } else if (name == core::NotiConst::UPDATE_DOWNLOAD) {
    receiver.UpdateDownload(core::BodyText(body));
  } else if (name == core::NotiConst::UPDATE_PROGRESS) {
    // The type must match exactly: a fraction sent as a double is not taken for a float and is
    // ignored.
    if (const auto* data = std::any_cast<float>(&body)) receiver.UpdateProgress(*data);
  }
}

}  // namespace content
