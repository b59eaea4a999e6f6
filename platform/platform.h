#pragma once

#include <cstdint>
#include <span>
#include <string>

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
  virtual void ShareWXImage(const std::string& path, bool isTimeLine) = 0;
  virtual void ShareWXWeb(const std::string& url, const std::string& title,
                          const std::string& description, const std::string& imagePath,
                          bool isTimeLine) = 0;
  virtual std::string RecordSavePath() = 0;
  virtual void StartRecord(const std::string& fileName) = 0;
  virtual void StopRecord() = 0;
  virtual void CancelRecord() = 0;
  virtual void PlayAudio(const std::string& path) = 0;
  virtual void OpenPackage(const std::string& ios, const std::string& android,
                           const std::string& bundle) = 0;
  virtual void Recharge(const std::string& productid, const std::string& list) = 0;
  virtual void Shake(std::int64_t ms) = 0;
  virtual void GetShareinstallInfo() = 0;
  virtual std::int32_t AppVestInit() = 0;
  virtual std::string GetServerIPAndPort(const std::string& host, std::int32_t port) = 0;
  virtual std::string GetClientIP() = 0;
};

}  // namespace platform
