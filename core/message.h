#pragma once

#include <any>
#include <string>

namespace core {

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual const std::string& Name() const = 0;
  virtual const std::any& Body() const = 0;
  virtual const std::string& Type() const = 0;
  virtual std::string ToString() const = 0;
};

// A named message with an optional body. Bodies by name: "UpdateMessage" carries
// std::vector<int32_t>, "UpdateProgress" a float, "UpdateExtract"/"UpdateDownload" a std::string.
class Message : public IMessage {
 public:
  explicit Message(std::string name, std::any body = {}, std::string type = {})
      : m_name(std::move(name)), m_body(std::move(body)), m_type(std::move(type)) {}

  const std::string& Name() const override { return m_name; }
  const std::any& Body() const override { return m_body; }
  const std::string& Type() const override { return m_type; }
  // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>"
  std::string ToString() const override;

 private:
  std::string m_name;
  std::any m_body;
  std::string m_type;
};

// The text form of a message body: texts as they are, numbers and integer arrays written out,
// "null" for none; other bodies name their type.
std::string BodyText(const std::any& body);

// Message names of the shell.
namespace NotiConst {
inline const std::string START_UP = "StartUp";
inline const std::string UPDATE_MESSAGE = "UpdateMessage";
inline const std::string UPDATE_EXTRACT = "UpdateExtract";
inline const std::string UPDATE_DOWNLOAD = "UpdateDownload";
inline const std::string UPDATE_PROGRESS = "UpdateProgress";
// The key of the worker job that cancels the running download; never sent as a message.
inline const std::string ABORT_DOWNLOAD = "ABORT_DOWNLOAD";
}  // namespace NotiConst

}  // namespace core
