#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halldev {

// A reply script that cannot be read; the message names the file and the place.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Faults injected into one sent packet, after it is ciphered.
struct PacketFaults {
  std::vector<int> splitAt;       // write the packet in pieces cut at these byte offsets
  bool badCheckCode = false;      // the check code no longer matches
  std::optional<int> packetSize;  // wPacketSize in the clear header replaced by this
  std::optional<int> cutAt;       // only this many bytes of the packet are written
};

// One thing the server does for a client; steps run one after the other.
struct Step {
  enum class Kind { kSend, kDelay, kGarbage, kClose };
  Kind kind = Kind::kSend;
  std::uint16_t mainCmd = 0;  // kSend
  std::uint16_t subCmd = 0;
  std::vector<std::uint8_t> body;  // kSend: the packed body; kGarbage: the raw bytes
  PacketFaults faults;
  int delayMs = 0;  // kDelay
};

// On a command (main, sub) from the client, run these steps.
struct ReplyRule {
  std::uint16_t mainCmd = 0;
  std::uint16_t subCmd = 0;
  std::vector<Step> steps;
};

// What halldev's game server does, read from a small JSON file (format in docs/protocol.md).
struct ReplyScript {
  int heartbeatMs = 0;    // the server's own heartbeat interval; 0: none
  int splitDelayMs = 20;  // pause between the pieces of a split packet
  std::vector<Step> onAccept;
  std::vector<ReplyRule> replies;

  // Throws ScriptError; `origin` names the source in messages.
  static ReplyScript Parse(const std::string& json, const std::string& origin);
  static ReplyScript LoadFile(const std::string& path);

  // The steps for a command, or none.
  const std::vector<Step>* Find(std::uint16_t mainCmd, std::uint16_t subCmd) const;
};

}  // namespace halldev
