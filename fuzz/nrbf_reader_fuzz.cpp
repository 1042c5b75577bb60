// Fuzz target for the data-file reader: any bytes must be read or refused with a
// DataError, never crash, hang or exhaust memory; and whatever reads must survive a
// write and a second read unchanged: arrays of primitives and of strings, nested
// dictionaries, the comparer. The seeds hold files of the formatter with such values.
#include "persistence/Nrbf.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace {
// Anywhere in the tree (depth bounded by the reader).
bool HasOtherComparer(const Nrbf::Dictionary& d) {
  if (d.GetComparer() == Nrbf::Dictionary::Comparer::Other) return true;
  for (const auto& [key, value] : d.Entries())
    if (value.GetType() == Nrbf::Value::Type::Dictionary && HasOtherComparer(value.AsDictionary())) return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Nrbf::Dictionary first;
  try {
    first = Nrbf::Read(std::span<const std::uint8_t>(data, size));
  } catch (const DataError&) {
    return 0;  // refused cleanly: FormatError or TypeError
  }
  if (HasOtherComparer(first)) {
    // Readable, but a comparer we cannot write must stop a write, never be replaced.
    try {
      (void)Nrbf::Write(first);
    } catch (const std::invalid_argument&) {
      return 0;
    }
    std::abort();
  }
  const std::vector<std::uint8_t> written = Nrbf::Write(first);
  const Nrbf::Dictionary second = Nrbf::Read(written);
  if (!(first == second)) std::abort();
  return 0;
}
