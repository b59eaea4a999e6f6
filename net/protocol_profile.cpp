/*
 * Builds, checks and hands out the constants that the packet cipher runs on. A profile comes from
 * the built-in values, from JSON text or from a file, and each route passes through Validate
 * before the profile is returned. Rejections go through Refuse, so they share one exception type
 * and name their source. Active and SetActive share one mutex-guarded slot, which the first Active
 * call fills from the environment unless SetActive got there first.
 */
#include "net/protocol_profile.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "net/net_error.h"

namespace net {
namespace {

// A fixed shuffle of 0..255 made once for this project; any permutation works as long as the
// game servers use the same one.
constexpr ProtocolProfile::ByteMap kDefaultSendByteMap = {
    0x79, 0x5C, 0x68, 0x61, 0xBE, 0xFF, 0x99, 0x8F, 0xA3, 0x04, 0xF3, 0x4A, 0x5D, 0x08, 0xF9, 0x2B,
    0x2F, 0x92, 0x07, 0xA1, 0xBD, 0x25, 0xB3, 0x1C, 0xE3, 0xA0, 0x38, 0xFD, 0x20, 0x1A, 0xD8, 0x83,
    0x49, 0x46, 0x4B, 0xEA, 0x78, 0x40, 0x3D, 0x88, 0x64, 0xC9, 0x9D, 0x60, 0x52, 0xC2, 0x7A, 0xD3,
    0x1F, 0x0C, 0x8D, 0x02, 0x27, 0xC3, 0xD5, 0xBF, 0x96, 0x76, 0x13, 0x03, 0x26, 0xEB, 0x41, 0x5B,
    0x24, 0x8C, 0x93, 0xC8, 0x3E, 0x09, 0xEC, 0x6A, 0xA8, 0xBA, 0x30, 0x56, 0xB5, 0xAE, 0x54, 0xBC,
    0x6D, 0x73, 0x94, 0x19, 0xB0, 0xCE, 0x9E, 0x6B, 0x5F, 0x58, 0x15, 0x34, 0xA6, 0xE2, 0xE7, 0x6E,
    0xFA, 0x37, 0xDD, 0xB2, 0xD6, 0xC7, 0xFB, 0x55, 0x10, 0xB1, 0x75, 0xE5, 0x81, 0x8B, 0x22, 0xF7,
    0xFC, 0xC0, 0x91, 0x42, 0x14, 0x59, 0xF0, 0xCA, 0x48, 0xAB, 0xD9, 0xC4, 0xBB, 0x7B, 0x05, 0xA4,
    0xC5, 0x67, 0x77, 0xC1, 0x11, 0x1B, 0x2E, 0xE6, 0x74, 0xB6, 0x06, 0x39, 0x17, 0x9F, 0xFE, 0xDA,
    0xE4, 0x2C, 0x44, 0xAC, 0xCD, 0x01, 0x3F, 0xDC, 0x18, 0xF5, 0xF4, 0x0D, 0x86, 0x1E, 0x8A, 0x4C,
    0x9C, 0x8E, 0x87, 0x90, 0x72, 0x69, 0x1D, 0x6F, 0x0E, 0x32, 0xD1, 0xDE, 0x65, 0xCB, 0xB4, 0xCF,
    0x28, 0x2D, 0x95, 0xB7, 0x80, 0xE8, 0x9A, 0x0F, 0x7D, 0x3A, 0x4E, 0x29, 0x35, 0x31, 0xA7, 0x85,
    0xB8, 0xE9, 0xDB, 0x0A, 0x7E, 0xAD, 0x89, 0x98, 0xD2, 0x0B, 0xF2, 0xF1, 0x33, 0xCC, 0xC6, 0xD0,
    0xE1, 0xF6, 0x70, 0x3C, 0x47, 0x45, 0xD4, 0x36, 0x21, 0x97, 0xF8, 0x3B, 0xEE, 0x12, 0x00, 0x82,
    0xAA, 0x62, 0xB9, 0x53, 0x43, 0x51, 0xA5, 0x9B, 0x4F, 0x16, 0x63, 0xED, 0xE0, 0xDF, 0x23, 0x84,
    0x2A, 0x7F, 0x66, 0x6C, 0xA2, 0xA9, 0x7C, 0xEF, 0x5A, 0x5E, 0xD7, 0x4D, 0x50, 0x57, 0x71, 0xAF,
};

// Swaps index and value: if map[3] is 7, inverse[7] becomes 3. This needs a permutation; with a
// repeated value the later index would overwrite the earlier one.
constexpr ProtocolProfile::ByteMap Inverse(const ProtocolProfile::ByteMap& map) {
  ProtocolProfile::ByteMap inverse{};
  for (int i = 0; i < 256; ++i) inverse[map[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}

ProtocolProfile MakeDefault() {
  ProtocolProfile profile;
  profile.g_dwPacketKey = 0x50824EA2;
  profile.g_SendByteMap = kDefaultSendByteMap;
  // Derived rather than written out, so an edit of the send table cannot leave the two tables out
  // of step.
  profile.g_RecvByteMap = Inverse(kDefaultSendByteMap);
  profile.keyStepMultiplier = 0x4FE69D89;
  profile.keyStepAddend = 0xCE5694EB;
  profile.keyStepShift = 16;
  profile.initialKey = 0x32CEF0E1;
  profile.Validate("(built-in)");
  return profile;
}

using nlohmann::json;

// Never returns, so callers go on after a failed check without an else branch; Require
// dereferences its iterator on that ground.
[[noreturn]] void Refuse(const std::string& origin, const std::string& why) {
  throw ProtocolProfileError("protocol profile " + origin + " refused: " + why);
}

// Numbers may be written as JSON integers or as "0x..." hexadecimal strings.
std::uint64_t ReadNumber(const json& value, const std::string& field, std::uint64_t max,
                         const std::string& origin) {
  std::uint64_t number = 0;
  // The parser stores non-negative integers as unsigned, so negative numbers and fractions fail
  // this test and end in the last branch.
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_string()) {
    const auto text = value.get<std::string>();
    std::size_t used = 0;
    // The size test rejects a bare "0x" without digits; rfind from position 0 can only match at
    // the start, which makes it a prefix test.
    bool ok = text.size() > 2 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0);
    if (ok) {
      try {
        number = std::stoull(text.substr(2), &used, 16);
      } catch (const std::exception&) {
        ok = false;
      }
      // The conversion must use up everything after the prefix. "0x1G" converts to 1 with one of
      // two characters used, so it is refused instead of being read as 1.
      ok = ok && used == text.size() - 2;
    }
    if (!ok) Refuse(origin, "\"" + field + "\" is not a hexadecimal number: " + text);
  } else {
    Refuse(origin, "\"" + field + "\" must be an unsigned integer or a \"0x\" hexadecimal string");
  }
  // Callers narrow the result with a cast, and this limit keeps the cast from dropping high bits:
  // with max 255, 0x1FF is refused instead of becoming 0xFF.
  if (number > max) Refuse(origin, "\"" + field + "\" is out of range");
  return number;
}

ProtocolProfile::ByteMap ReadByteMap(const json& value, const std::string& field,
                                     const std::string& origin) {
  if (!value.is_array() || value.size() != 256)
    Refuse(origin, "\"" + field + "\" must be an array of 256 byte values");
  ProtocolProfile::ByteMap map{};
  for (std::size_t i = 0; i < 256; ++i)
    map[i] = static_cast<std::uint8_t>(
        ReadNumber(value[i], field + "[" + std::to_string(i) + "]", 255, origin));
  return map;
}

// The result refers into `object`, so it is valid only while the parsed document lives.
const json& Require(const json& object, const char* field, const std::string& origin) {
  auto it = object.find(field);
  if (it == object.end()) Refuse(origin, std::string("missing field \"") + field + "\"");
  return *it;
}

void RefuseUnknownFields(const json& object, const std::set<std::string>& known,
                         const std::string& where, const std::string& origin) {
  for (const auto& [key, value] : object.items())
    if (!known.contains(key)) Refuse(origin, "unknown field \"" + key + "\"" + where);
}

// A function-local static exists from its first use, so the lock also works for calls made during
// static initialization elsewhere.
std::mutex& ActiveLock() {
  static std::mutex lock;
  return lock;
}

// Callers must hold ActiveLock while they use the returned reference. Null means that no profile
// has been chosen yet.
std::shared_ptr<const ProtocolProfile>& ActiveSlot() {
  static std::shared_ptr<const ProtocolProfile> active;
  return active;
}

}  // namespace

const ProtocolProfile& ProtocolProfile::Default() {
  static const ProtocolProfile profile = MakeDefault();
  return profile;
}

void ProtocolProfile::Validate(const std::string& origin) const {
  // One direction is enough: if every i survives the round trip, no two of them share a send
  // value, so the send table is a permutation and the receive table its full inverse.
  for (int i = 0; i < 256; ++i) {
    if (g_RecvByteMap[g_SendByteMap[i]] != i)
      // The index only: the tables themselves are not for logs.
      Refuse(origin,
             "the receive table is not the inverse of the send table (first mismatch for byte " +
                 std::to_string(i) + ")");
  }
  // Shifting a 32-bit value by 32 or more is undefined in C++. Parse already limits this field, so
  // the check matters for profiles filled in by code.
  if (keyStepShift > 31) Refuse(origin, "the key step shift must be 0..31");
}

ProtocolProfile ProtocolProfile::Parse(const std::string& text, const std::string& origin) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    // Not only a syntax error: a number too large for any field is refused while parsing too.
    Refuse(origin, std::string("not valid JSON: ") + error.what());
  }
  // Texts such as 5 or [1, 2] are valid JSON and get past the parser; the field lookups below need
  // an object.
  if (!document.is_object()) Refuse(origin, "the document must be a JSON object");
  RefuseUnknownFields(
      document, {"packetKey", "initialKey", "keyStep", "sendByteMap", "recvByteMap"}, "", origin);
  const json& keyStep = Require(document, "keyStep", origin);
  if (!keyStep.is_object()) Refuse(origin, "\"keyStep\" must be an object");
  RefuseUnknownFields(keyStep, {"multiplier", "addend", "shift"}, " in \"keyStep\"", origin);

  ProtocolProfile profile;
  profile.g_dwPacketKey = static_cast<std::uint32_t>(
      ReadNumber(Require(document, "packetKey", origin), "packetKey", 0xFFFFFFFFu, origin));
  profile.initialKey = static_cast<std::uint32_t>(
      ReadNumber(Require(document, "initialKey", origin), "initialKey", 0xFFFFFFFFu, origin));
  profile.keyStepMultiplier = static_cast<std::uint32_t>(ReadNumber(
      Require(keyStep, "multiplier", origin), "keyStep.multiplier", 0xFFFFFFFFu, origin));
  profile.keyStepAddend = static_cast<std::uint32_t>(
      ReadNumber(Require(keyStep, "addend", origin), "keyStep.addend", 0xFFFFFFFFu, origin));
  profile.keyStepShift = static_cast<std::uint32_t>(
      ReadNumber(Require(keyStep, "shift", origin), "keyStep.shift", 31, origin));
  profile.g_SendByteMap =
      ReadByteMap(Require(document, "sendByteMap", origin), "sendByteMap", origin);
  profile.g_RecvByteMap =
      ReadByteMap(Require(document, "recvByteMap", origin), "recvByteMap", origin);
  // Comes last because it compares the two tables with each other, which no single field read can
  // do.
  profile.Validate(origin);
  return profile;
}

ProtocolProfile ProtocolProfile::LoadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Refuse(path, "the file cannot be opened");
  std::ostringstream text;
  // An empty file leaves the text empty, and Parse then refuses it as invalid JSON.
  text << file.rdbuf();
  return Parse(text.str(), path);
}

ProtocolProfile ProtocolProfile::FromEnvironment() {
  const char* path = std::getenv(kEnvironmentVariable);
  return path && *path ? LoadFile(path) : Default();
}

std::shared_ptr<const ProtocolProfile> ProtocolProfile::Active() {
  std::lock_guard lock(ActiveLock());
  auto& active = ActiveSlot();
  // Loading under the lock keeps two first callers from both reading the file. If it throws, the
  // slot stays null and the next call tries again.
  if (!active) active = std::make_shared<const ProtocolProfile>(FromEnvironment());
  return active;
}

void ProtocolProfile::SetActive(ProtocolProfile profile) {
  // Checked before the slot is touched, so a refused profile leaves the active one in place.
  profile.Validate("(installed by SetActive)");
  std::lock_guard lock(ActiveLock());
  ActiveSlot() = std::make_shared<const ProtocolProfile>(std::move(profile));
}

}  // namespace net
