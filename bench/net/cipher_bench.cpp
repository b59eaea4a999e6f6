// The packet cipher's cost: EncryptBuffer followed by DencryptBuffer on one packet, against a
// plain per-byte table look-up plus per-word XOR pass in each direction over the same bytes,
// measured in the same run. "vs_lookup_xor" is the cipher's throughput as a share of that
// baseline's (target: at least 0.5).
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/global_def.h"
#include "net/packet_util.h"

namespace {

using Clock = std::chrono::steady_clock;
using net::GlobalDef;
using net::PacketUtil;
using net::ProtocolProfile;

// The simplest pass of the same shape: substitute every byte, then XOR every word with a key.
void LookupThenXor(std::uint8_t* data, int n, const ProtocolProfile::ByteMap& map,
                   std::uint32_t key) {
  for (int i = 4; i < n; ++i) data[i] = map[data[i]];
  for (int offset = 4; offset + 4 <= n; offset += 4) {
    std::uint32_t word;
    std::memcpy(&word, data + offset, 4);
    word ^= key;
    std::memcpy(data + offset, &word, 4);
  }
}

void BM_CipherRoundTrip(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int batch = std::max(1, (1 << 20) / n);  // about 1 MiB per timing, for steady clocks
  const ProtocolProfile& profile = ProtocolProfile::Default();

  std::vector<std::uint8_t> packet(GlobalDef::SOCKET_BUFFER, 0);
  for (int i = 4; i < n; ++i) packet[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::vector<std::uint8_t> baseline = packet;

  net::NetConfig sender;
  sender.Establish(profile.initialKey);
  sender._sendPacketCount = 1;  // past the first packet, as almost every packet is
  net::NetConfig receiver;
  receiver.Establish(profile.initialKey);

  double cipherSeconds = 0;
  double baselineSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) {
      // Deciphering leaves the plain packet in place, ready to be ciphered again.
      PacketUtil::EncryptBuffer(packet, static_cast<std::uint16_t>(n), sender, profile);
      if (PacketUtil::DencryptBuffer(packet, static_cast<std::uint16_t>(n), receiver, profile) !=
          n) {
        state.SkipWithError("a packet did not decipher");
        return;
      }
    }
    benchmark::DoNotOptimize(packet.data());
    benchmark::ClobberMemory();
    const auto middle = Clock::now();
    for (int i = 0; i < batch; ++i) {
      LookupThenXor(baseline.data(), n, profile.g_SendByteMap, profile.initialKey);
      LookupThenXor(baseline.data(), n, profile.g_RecvByteMap, profile.initialKey);
      benchmark::DoNotOptimize(baseline.data());
      benchmark::ClobberMemory();
    }
    const auto end = Clock::now();
    const double cipher = std::chrono::duration<double>(middle - start).count();
    cipherSeconds += cipher;
    baselineSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(cipher);
  }
  const auto packets = static_cast<std::int64_t>(state.iterations()) * batch;
  state.SetBytesProcessed(packets * n);
  state.SetItemsProcessed(packets);
  state.counters["vs_lookup_xor"] = baselineSeconds / cipherSeconds;
}

BENCHMARK(BM_CipherRoundTrip)->Arg(8192)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
