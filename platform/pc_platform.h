#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/routine.h"
#include "platform/platform.h"

namespace engine {
class Behaviour;
}

namespace platform {

// A validate token handed to whoever asked for it.
using OnValidateToken = std::function<void(const std::string& validateToken)>;

// The desktop (and editor) placeholder: neutral answers, with GB18030 decoding as on a phone.
class PCPlatform : public Platform {
 public:
  void Awake() override {}
  std::string GB18030Encoding(std::span<const std::uint8_t> code) override;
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
  void GetShareinstallInfo() override;
  std::int32_t AppVestInit() override { return 0; }
  std::string GetServerIPAndPort(std::string_view host, std::int32_t port) override { return {}; }
  std::string GetClientIP() override { return {}; }

  std::string GetDeviceInfo() const { return "PCPlatform"; }
  // Starts GetValidateToken(func) as a routine of `target` (throws std::invalid_argument without
  // one): one second later func gets "PCPlatform".
  void StartGetValidateToken(engine::Behaviour* target, OnValidateToken func);
  engine::Routine GetValidateToken(OnValidateToken func);
};

}  // namespace platform
