// Writes the seeds of the net fuzz targets into DIR/receive, DIR/cmd_data and
// DIR/protocol_profile: valid ciphered streams from each end (whole, in pieces, ending in a
// close), operation sequences that build and read small structures with blocks, and the built-in
// protocol profile as a profile file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "net/global_def.h"
#include "net/packet_util.h"
#include "tests/net/cmd_data_ops.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace net;

void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A stream of packets as one end sends it; a client's first packet carries its key.
Bytes Stream(bool fromClient, const std::vector<std::pair<std::uint16_t, Bytes>>& commands) {
  const auto& profile = ProtocolProfile::Default();
  NetConfig config;
  config.Establish(profile.initialKey);
  if (!fromClient) config._sendPacketCount = 1;
  Bytes stream;
  for (const auto& [sub, body] : commands) {
    Bytes buffer(GlobalDef::SOCKET_BUFFER, 0);
    auto head = PacketUtil::Create<CMD_Head>();
    head.CommandInfo = {1, sub};
    std::memcpy(buffer.data(), &head, sizeof head);
    std::copy(body.begin(), body.end(), buffer.begin() + sizeof head);
    const auto n = PacketUtil::EncryptBuffer(
        buffer, static_cast<std::uint16_t>(sizeof head + body.size()), config, profile);
    stream.insert(stream.end(), buffer.begin(), buffer.begin() + n);
  }
  return stream;
}

std::string Hex(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string ByteMapJson(const ProtocolProfile::ByteMap& map) {
  std::string json = "[";
  for (std::size_t i = 0; i < map.size(); ++i) json += (i ? "," : "") + std::to_string(map[i]);
  return json + "]";
}

// The built-in profile written as a profile file, numbers in both of the forms it accepts.
std::string ProfileJson(const ProtocolProfile& profile) {
  return "{\"packetKey\": \"0x" + Hex(profile.g_dwPacketKey) +
         "\", \"initialKey\": " + std::to_string(profile.initialKey) +
         ", \"keyStep\": {\"multiplier\": " + std::to_string(profile.keyStepMultiplier) +
         ", \"addend\": \"0x" + Hex(profile.keyStepAddend) +
         "\", \"shift\": " + std::to_string(profile.keyStepShift) +
         "}, \"sendByteMap\": " + ByteMapJson(profile.g_SendByteMap) +
         ", \"recvByteMap\": " + ByteMapJson(profile.g_RecvByteMap) + "}";
}

Bytes WithMode(std::uint8_t mode, Bytes stream) {
  stream.insert(stream.begin(), mode);
  return stream;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_net_fuzz_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::vector<std::pair<std::uint16_t, Bytes>> commands = {
      {1, {}}, {2, {1, 2, 3, 4, 5}}, {3, Bytes(40, 7)}, {5, {0xAA, 0xBB, 0xCC, 0xDD}}};
  // Mode bits: 1 = we are the server (the stream is a client's), 2 = the peer closes at the end,
  // the rest = piece size.
  Write(dir / "receive/server_stream", WithMode(0, Stream(false, commands)));
  Write(dir / "receive/server_stream_pieces", WithMode(3 << 2 | 2, Stream(false, commands)));
  Write(dir / "receive/client_stream", WithMode(1, Stream(true, commands)));
  Write(dir / "receive/client_stream_pieces", WithMode(5 << 2 | 1, Stream(true, commands)));

  Write(dir / "protocol_profile/default.json", Text(ProfileJson(ProtocolProfile::Default())));

  using namespace net::fuzzing;
  Write(dir / "cmd_data/natural_alignment",
        {1, kPushByte, 1,           kPushInt, 2,         1, 0,         0, kPushShort,
         5, 0,         kBlockBegin, 1,        4,         0, kPushByte, 7, kPushInt,
         9, 0,         0,           0,        kBlockEnd, 0, kPushByte, 3});
  Write(dir / "cmd_data/read_block", {1,           kRecvPacket,
                                      20,          0,
                                      1,           2,
                                      3,           4,
                                      5,           6,
                                      7,           8,
                                      9,           10,
                                      11,          12,
                                      13,          14,
                                      15,          16,
                                      17,          18,
                                      19,          20,
                                      0,           kBlockBegin,
                                      1,           4,
                                      0,           kReadByte,
                                      0,           kReadInt,
                                      0,           kReadInt,
                                      0,           kBlockEnd,
                                      0,           kToggleDebugLog,
                                      kReadString, 0,
                                      0,           0});
  Write(dir / "cmd_data/strings_and_data",
        {0, kPushString,     2, 'a', 'b',       6, 0, kPushData, 3, 1, 2, 3, 3, 0, 4,
         0, kSetMaxUnitSize, 8, 0,   kBlockEnd, 0});
  return 0;
}
