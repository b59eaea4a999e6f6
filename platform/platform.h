#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The phone's native side as the shell and the scripts reach it: WeChat login and sharing, voice
// recording and playback, another installed app, payment, vibration, the sharing SDK's install
// information, the host's own initialisation, server address resolution and the client's IP.
// Answers the native side produces later arrive as messages to the manager host instead.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual void Awake() = 0;
  virtual std::string GB18030Encoding(std::span<const std::uint8_t> code) = 0;
  virtual bool RegisterToWx() = 0;
  virtual void LoginToWx() = 0;
  virtual void ShareWXImage(std::string_view path, bool isTimeLine) = 0;
  virtual void ShareWXWeb(std::string_view url, std::string_view title,
                          std::string_view description, std::string_view imagePath,
                          bool isTimeLine) = 0;
  virtual std::string RecordSavePath() = 0;
  virtual void StartRecord(std::string_view fileName) = 0;
  virtual void StopRecord() = 0;
  virtual void CancelRecord() = 0;
  virtual void PlayAudio(std::string_view path) = 0;
  virtual void OpenPackage(std::string_view ios, std::string_view android,
                           std::string_view bundle) = 0;
  virtual void Recharge(std::string_view productid, std::string_view list) = 0;
  virtual void Shake(std::int64_t ms) = 0;
  virtual void GetShareinstallInfo() = 0;
  virtual std::int32_t AppVestInit() = 0;
  virtual std::string GetServerIPAndPort(std::string_view host, std::int32_t port) = 0;
  virtual std::string GetClientIP() = 0;
};

}  // namespace platform
