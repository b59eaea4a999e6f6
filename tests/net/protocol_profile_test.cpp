/*
 * Checks how a cipher profile is parsed from JSON, loaded from a file, picked through the
 * environment and made active. The JSON cases start from one valid profile with known values, turn
 * it into a document, and either expect the same values back or spoil an entry and expect
 * ProtocolProfileError. The environment variable and the active profile are shared by the whole
 * process, so the cases that change them end with the variable unset and the default profile
 * active.
 */
#include "net/protocol_profile.h"

#include <cstdlib>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/net_error.h"
#include "tests/support/temp_dir.h"

namespace net {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The field names are those the parser reads. Each inner list is a pair that starts with a string,
// which is what makes nlohmann::json build objects here and not arrays. The byte maps become
// arrays of 256 numbers, so a test can spoil one entry by its index.
json AsJson(const ProtocolProfile& profile) {
  return {{"packetKey", profile.g_dwPacketKey},
          {"initialKey", profile.initialKey},
          {"keyStep",
           {{"multiplier", profile.keyStepMultiplier},
            {"addend", profile.keyStepAddend},
            {"shift", profile.keyStepShift}}},
          {"sendByteMap", profile.g_SendByteMap},
          {"recvByteMap", profile.g_RecvByteMap}};
}

// A deployment's profile: a rotated table and other constants.
ProtocolProfile Rotated() {
  ProtocolProfile profile;
  for (int i = 0; i < 256; ++i) {
    // The cast wraps at 256: entry 0 sends 1, and entry 255 sends 0. Filling the receive table
    // from the same pair keeps recv[send[i]] == i, so recv[1] is 0 and recv[0] is 255.
    profile.g_SendByteMap[i] = static_cast<std::uint8_t>(i + 1);
    profile.g_RecvByteMap[static_cast<std::uint8_t>(i + 1)] = static_cast<std::uint8_t>(i);
  }
  profile.g_dwPacketKey = 0xA1B2C3D4;
  profile.keyStepMultiplier = 69069;
  profile.keyStepAddend = 12345;
  profile.keyStepShift = 12;
  profile.initialKey = 0x0BADF00D;
  return profile;
}

// EXPECT and not ASSERT, so one run reports every field that differs. A field added to the profile
// has to be added here and in AsJson, or a parser that drops it goes unnoticed.
void ExpectSame(const ProtocolProfile& a, const ProtocolProfile& b) {
  EXPECT_EQ(a.g_dwPacketKey, b.g_dwPacketKey);
  EXPECT_EQ(a.g_SendByteMap, b.g_SendByteMap);
  EXPECT_EQ(a.g_RecvByteMap, b.g_RecvByteMap);
  EXPECT_EQ(a.keyStepMultiplier, b.keyStepMultiplier);
  EXPECT_EQ(a.keyStepAddend, b.keyStepAddend);
  EXPECT_EQ(a.keyStepShift, b.keyStepShift);
  EXPECT_EQ(a.initialKey, b.initialKey);
}

TEST(ProtocolProfileTest, BuiltInProfileIsAPermutationAndItsInverse) {
  const ProtocolProfile& profile = ProtocolProfile::Default();
  EXPECT_NO_THROW(profile.Validate("built-in"));
  // 256 entries can set 256 flags only if no value occurs twice, so the count proves the
  // permutation without relying on Validate.
  std::array<bool, 256> seen{};
  for (auto b : profile.g_SendByteMap) seen[b] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(ProtocolProfileTest, FileReplacesEveryValue) {
  testing_support::TempDir dir;
  const auto path = dir.Write("profile.json", AsJson(Rotated()).dump());
  ExpectSame(ProtocolProfile::LoadFile(path.string()), Rotated());
}

TEST(ProtocolProfileTest, NumbersMayBeHexadecimalText) {
  json document = AsJson(Rotated());
  // The texts spell the values Rotated() already has: 0x0C is the shift of 12 and 0x01 the first
  // send entry. The table then mixes text and numbers in one array, and the result must still be
  // equal.
  document["packetKey"] = "0xA1B2C3D4";
  document["keyStep"]["shift"] = "0x0C";
  document["sendByteMap"][0] = "0x01";
  ExpectSame(ProtocolProfile::Parse(document.dump(), "test"), Rotated());
}

TEST(ProtocolProfileTest, ProfilesThatCannotDriveTheCipherAreRefused) {
  // Each case makes one change to a valid document, so the refusal can come only from that change.
  // For example, send[0] = 2 repeats the 2 of send[1], and 4294967296 is one more than 32 bits can
  // hold.
  struct RefusedCase {
    const char* why;
    std::function<void(json&)> spoil;
    const char* message;
  } cases[] = {
      {"receive table not the inverse", [](json& d) { d["recvByteMap"][5] = 7; },
       "the receive table is not the inverse of the send table"},
      {"send table not a permutation", [](json& d) { d["sendByteMap"][0] = 2; },
       "the receive table is not the inverse of the send table"},
      {"short table", [](json& d) { d["sendByteMap"].erase(0); }, "array of 256 byte values"},
      {"byte out of range", [](json& d) { d["recvByteMap"][0] = 256; }, "out of range"},
      {"key out of range", [](json& d) { d["packetKey"] = 4294967296u; }, "out of range"},
      {"shift of 32", [](json& d) { d["keyStep"]["shift"] = 32; }, "out of range"},
      {"negative", [](json& d) { d["initialKey"] = -1; }, "unsigned integer"},
      {"bad hexadecimal", [](json& d) { d["initialKey"] = "0xZZ"; }, "not a hexadecimal number"},
      {"missing field", [](json& d) { d.erase("initialKey"); }, "missing field \"initialKey\""},
      {"missing step field", [](json& d) { d["keyStep"].erase("addend"); },
       "missing field \"addend\""},
      {"unknown field", [](json& d) { d["packetkey"] = 1; }, "unknown field \"packetkey\""},
      {"not an object", [](json& d) { d = json::array(); }, "must be a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh document for each case, so that one case's damage does not carry over into the next.
    json document = AsJson(Rotated());
    c.spoil(document);
    try {
      ProtocolProfile::Parse(document.dump(), "deploy.json");
      ADD_FAILURE() << "accepted";
    } catch (const ProtocolProfileError& error) {
      EXPECT_THAT(error.what(), HasSubstr("protocol profile deploy.json refused"));
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
  // Here nlohmann::json itself fails, on the open brace and on a number beyond the range of a
  // double. Its own exception types must not reach the caller.
  EXPECT_THROW(ProtocolProfile::Parse("{", "x"), ProtocolProfileError);
  EXPECT_THROW(ProtocolProfile::Parse(R"({"packetKey": 14e5694})", "x"), ProtocolProfileError)
      << "a number too large for JSON itself";
  EXPECT_THROW(ProtocolProfile::LoadFile("/nonexistent/profile.json"), ProtocolProfileError);
}

TEST(ProtocolProfileTest, RefusalsDoNotRevealTheTables) {
  json document = AsJson(Rotated());
  // The valid entry is 0, so 200 breaks the inverse and is a value the message could be tempted to
  // quote.
  document["recvByteMap"][1] = 200;
  try {
    ProtocolProfile::Parse(document.dump(), "x");
    FAIL();
  } catch (const ProtocolProfileError& error) {
    EXPECT_THAT(error.what(), ::testing::Not(HasSubstr("200")));
  }
}

TEST(ProtocolProfileTest, EnvironmentNamesTheProfileFile) {
  testing_support::TempDir dir;
  const auto good = dir.Write("good.json", AsJson(Rotated()).dump());
  json spoiled = AsJson(Rotated());
  // The valid entry is 255, because send[255] is 0.
  spoiled["recvByteMap"][0] = 0;
  const auto bad = dir.Write("bad.json", spoiled.dump());

  // Clears whatever the surrounding shell exported. Without the variable the built-in profile is
  // expected.
  unsetenv(ProtocolProfile::kEnvironmentVariable);
  ExpectSame(ProtocolProfile::FromEnvironment(), ProtocolProfile::Default());
  setenv(ProtocolProfile::kEnvironmentVariable, good.c_str(), 1);
  ExpectSame(ProtocolProfile::FromEnvironment(), Rotated());
  // The last argument, 1, lets setenv replace the value set above. With 0 the good file would stay
  // in force.
  setenv(ProtocolProfile::kEnvironmentVariable, bad.c_str(), 1);
  // A named but broken file is an error and does not fall back to the default profile.
  EXPECT_THROW(ProtocolProfile::FromEnvironment(), ProtocolProfileError);
  unsetenv(ProtocolProfile::kEnvironmentVariable);
}

TEST(ProtocolProfileTest, SetActiveServesNewConnections) {
  ProtocolProfile::SetActive(Rotated());
  ExpectSame(*ProtocolProfile::Active(), Rotated());
  ProtocolProfile broken = Rotated();
  // Puts 0 where 255 belongs, so 0 now occurs twice in the receive table.
  broken.g_RecvByteMap[0] = broken.g_RecvByteMap[1];
  EXPECT_THROW(ProtocolProfile::SetActive(broken), ProtocolProfileError);
  // A refused profile must leave the one set before it active.
  ExpectSame(*ProtocolProfile::Active(), Rotated());
  ProtocolProfile::SetActive(ProtocolProfile::Default());
}

}  // namespace
}  // namespace net
