/*
 * Gives iOS a full set of overrides, so code that holds a Platform can call them without asking
 * which platform it runs on. The inline bodies ignore their arguments and do nothing or return an
 * empty or false value; the three declared without a body log an error first.
 */
#pragma once

#include "platform/platform.h"

namespace platform {

// The iOS placeholder: calls no native function; three operations report that they are wrong
// here.
class IOSPlatform : public Platform {
 public:
  void Awake() override {}
  // The bytes are not decoded: the result is empty for every input.
  std::string GB18030Encoding(std::span<const std::uint8_t> code) override { return {}; }
  bool RegisterToWx() override { return false; }
  void LoginToWx() override {}
  void ShareWXImage(const std::string& path, bool isTimeLine) override {}
  void ShareWXWeb(const std::string& url, const std::string& title, const std::string& description,
                  const std::string& imagePath, bool isTimeLine) override {}
  std::string RecordSavePath() override { return {}; }
  // Starts nothing and writes no file, in line with the empty path from RecordSavePath.
  void StartRecord(const std::string& fileName) override {}
  void StopRecord() override {}
  void CancelRecord() override {}
  void PlayAudio(const std::string& path) override {}
  void OpenPackage(const std::string& ios, const std::string& android,
                   const std::string& bundle) override {}
  void Recharge(const std::string& productid, const std::string& list) override {}
  void Shake(std::int64_t ms) override {}
  void GetShareinstallInfo() override {}
  std::int32_t AppVestInit() override;
  std::string GetServerIPAndPort(const std::string& host, std::int32_t port) override;
  std::string GetClientIP() override;
};

}  // namespace platform
