// Fuzz target for the data-file reader: any bytes must be read or refused with a
// DataError, never crash, hang or exhaust memory; and whatever reads must survive a
// write and a second read unchanged.
#include "persistence/Nrbf.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Nrbf::Dictionary first;
  try {
    first = Nrbf::Read(std::span<const std::uint8_t>(data, size));
  } catch (const DataError&) {
    return 0;  // refused cleanly: FormatError or TypeError
  }
  const std::vector<std::uint8_t> written = Nrbf::Write(first);
  const Nrbf::Dictionary second = Nrbf::Read(written);
  if (!(first == second)) std::abort();
  return 0;
}
