// Arbitrary sequences of operations on a command buffer: none may crash, read or write outside
// the buffer, or leave an offset, the length or the largest unit out of range.
#include <cstdlib>

#include "net/net_error.h"
#include "tests/net/cmd_data_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  net::fuzzing::OperandReader in({data, size});
  net::CCmdData command(in.Byte() & 1);
  while (!in.Done()) {
    try {
      net::fuzzing::ApplyNext(command, in);
    } catch (const net::CmdDataError&) {
    }
    const auto inRange = [](int value) { return value >= 0 && value <= 8192; };
    if (!inRange(command.getDataSize()) || !inRange(command.getPushOffset()) ||
        !inRange(command.getReadOffset()) || command.getMaxUnitSize() < 1)
      std::abort();
  }
  return 0;
}
