// Fuzz target: arbitrary bytes read as a protocol profile; one that is accepted must have a
// receive table that undoes its send table, or the cipher could not decipher its own packets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/net_error.h"
#include "net/protocol_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  net::ProtocolProfile profile;
  try {
    profile = net::ProtocolProfile::Parse(std::string(reinterpret_cast<const char*>(data), size),
                                          "fuzz.json");
  } catch (const net::ProtocolProfileError&) {
    return 0;  // refused with a reason naming the file
  }
  for (int byte = 0; byte < 256; ++byte)
    if (profile.g_RecvByteMap[profile.g_SendByteMap[byte]] != byte) std::abort();
  return 0;
}
