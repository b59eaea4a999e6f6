#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The iOS placeholder: calls no native function; three operations report that they are wrong
// here.
class IOSPlatform : public Platform {
 public:
  void Awake() override {}
  std::string GB18030Encoding(std::span<const std::uint8_t> code) override { return {}; }
  bool RegisterToWx() override { return false; }
  void LoginToWx() override {}
  void ShareWXImage(std::string_view path, bool isTimeLine) override {}
  void ShareWXWeb(std::string_view url, std::string_view title, std::string_view description,
                  std::string_view imagePath, bool isTimeLine) override {}
  std::string RecordSavePath() override { return {}; }
  void StartRecord(std::string_view fileName) override {}
  void StopRecord() override {}
  void CancelRecord() override {}
  void PlayAudio(std::string_view path) override {}
  void OpenPackage(std::string_view ios, std::string_view android,
                   std::string_view bundle) override {}
  void Recharge(std::string_view productid, std::string_view list) override {}
  void Shake(std::int64_t ms) override {}
  void GetShareinstallInfo() override {}
  std::int32_t AppVestInit() override;
  std::string GetServerIPAndPort(std::string_view host, std::int32_t port) override;
  std::string GetClientIP() override;
};

}  // namespace platform
