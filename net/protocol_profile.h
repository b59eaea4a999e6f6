#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace net {

// The values of the packet cipher that a deployment shares with its game servers: the packet key
// mixed into every key step, the byte substitution tables, the key step's constants and the key
// both streams start from at connect. They live here, in one place, so that a deployment can
// replace them all with a profile file (docs/protocol.md) instead of rebuilding the shell.
struct ProtocolProfile {
  using ByteMap = std::array<std::uint8_t, 256>;

  std::uint32_t g_dwPacketKey = 0;
  ByteMap g_SendByteMap{};
  ByteMap g_RecvByteMap{};  // must be the inverse permutation of g_SendByteMap
  std::uint32_t keyStepMultiplier = 0;
  std::uint32_t keyStepAddend = 0;
  std::uint32_t keyStepShift = 0;  // 0..31
  std::uint32_t initialKey = 0;    // both XOR keys when a connection is established

  // The environment variable that names a profile file for processes that are given no other.
  static constexpr const char* kEnvironmentVariable = "HALLSHELL_PROTOCOL_PROFILE";

  // The built-in profile: our own values, used unless a deployment supplies a file.
  static const ProtocolProfile& Default();

  // Reads a profile from JSON text or a file; `origin` names the source in error messages.
  // Throws ProtocolProfileError for malformed text, missing or unknown fields, values out of range
  // and a receive table that is not the inverse of the send table.
  static ProtocolProfile Parse(const std::string& json, const std::string& origin);
  static ProtocolProfile LoadFile(const std::string& path);

  // Throws ProtocolProfileError unless the profile can drive the cipher (see Parse); `origin`
  // names the profile in the message.
  void Validate(const std::string& origin) const;

  // The file named by kEnvironmentVariable when it is set (throwing if that file is refused),
  // else the default.
  static ProtocolProfile FromEnvironment();

  // The profile new connections use: until SetActive is called, FromEnvironment() as found at
  // the first call. Connections keep the profile they were created with.
  static std::shared_ptr<const ProtocolProfile> Active();
  // Validates and installs a profile for connections created from now on.
  static void SetActive(ProtocolProfile profile);
};

}  // namespace net
