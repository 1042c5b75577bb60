// Our side of the data-file round trips with the platform's own formatter: prints what
// our reader makes of a file in the same dump format as NrbfPeer.cs, and rewrites a file
// with our writer.
//   nrbf_peer_tool dump FILE       "count N" and one line per pair; "type-error" for a
//                                  graph that is not a Dictionary<string, object>
//   nrbf_peer_tool rewrite IN OUT  read IN, write the same pairs to OUT
#include "persistence/LocalStorage.h"
#include "persistence/Nrbf.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Each byte becomes two lowercase digits, so "A7" gives "4137". Empty input gives "-", which keeps
// the field visible in a line whose parts are split by spaces.
std::string Hex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  // Two digits and the terminating zero.
  char buffer[3];
  // Read as unsigned: where plain char is signed, a byte above 0x7f would widen to a negative int
  // and print as "ff...".
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

// Declared ahead because Describe and Dump call each other for nested dictionaries.
std::string Dump(const Nrbf::Dictionary& data);

std::string Describe(const Nrbf::Value& v) {
  using Type = Nrbf::Value::Type;
  const std::string type(Nrbf::Value::TypeName(v.GetType()));
  const auto bits = v.Bits();
  char buffer[32];
  switch (v.GetType()) {
    case Type::PrimitiveArray:
    case Type::StringArray: {
      std::string out = "Array " + std::string(Nrbf::Value::TypeName(v.ElementType())) + " " +
                        std::to_string(v.Items().size()) + " [";
      // Items go through Describe again, so each one carries its own type name; the comma precedes
      // every item but the first.
      for (std::size_t i = 0; i < v.Items().size(); ++i) out += (i ? "," : "") + Describe(v.Items()[i]);
      return out + "]";
    }
    case Type::Dictionary: {
      std::string inner = Dump(v.AsDictionary());
      // Dump ends with a newline even for no entries, so there is always one to drop. The newlines
      // left become ";", which keeps a nested dictionary on its parent's line: an empty one may
      // read "{count 0;comparer Default}".
      inner.pop_back();
      for (char& c : inner)
        if (c == '\n') c = ';';
      return "Dictionary {" + inner + "}";
    }
    case Type::Null: return type + " -";
    case Type::String:
    // Hex keeps spaces, line breaks and separators inside the text from being taken for part of
    // the dump format.
    case Type::Char: return type + " " + Hex(v.Text());
    case Type::Decimal: return type + " " + v.Text();
    case Type::Boolean: return type + (v.AsBoolean() ? " true" : " false");
    case Type::Single:
      // The bits are printed instead of a decimal number, so two dumps agree only if the values
      // agree exactly, with no rounding in between.
      std::snprintf(buffer, sizeof buffer, "%08" PRIx64, bits);
      return type + " " + buffer;
    case Type::Double:
      std::snprintf(buffer, sizeof buffer, "%016" PRIx64, bits);
      return type + " " + buffer;
    case Type::Byte:
    case Type::UInt16:
    case Type::UInt32:
    case Type::UInt64:
    case Type::DateTime: return type + " " + std::to_string(bits);
    // The remaining types are read as signed: bits that are all ones print as -1, not as
    // 18446744073709551615.
    default: return type + " " + std::to_string(static_cast<std::int64_t>(bits));
  }
}

const char* ComparerName(Nrbf::Dictionary::Comparer comparer) {
  switch (comparer) {
    case Nrbf::Dictionary::Comparer::Default: return "Default";
    case Nrbf::Dictionary::Comparer::Ordinal: return "Ordinal";
    case Nrbf::Dictionary::Comparer::OrdinalIgnoreCase: return "OrdinalIgnoreCase";
    // Leaves the switch for the shared return below, which also ends the function for a value
    // outside the enumerators.
    case Nrbf::Dictionary::Comparer::Other: break;
  }
  return "Other";
}

std::string Dump(const Nrbf::Dictionary& data) {
  std::string out = "count " + std::to_string(data.Size()) + "\ncomparer " + ComparerName(data.GetComparer()) + "\n";
  for (const auto& [key, value] : data.Entries()) out += Hex(key) + " " + Describe(value) + "\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Without arguments the command is empty, matches neither branch and ends at the usage line.
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "dump" && argc == 3) {
      auto data = LocalStorage::ReadFile(argv[2]);
      if (!data) throw DataError(std::string(argv[2]) + ": no such file");
      std::cout << Dump(*data);
      return 0;
    }
    if (command == "rewrite" && argc == 4) {
      auto data = LocalStorage::ReadFile(argv[2]);
      if (!data) throw DataError(std::string(argv[2]) + ": no such file");
      LocalStorage::WriteFile(argv[3], *data);
      return 0;
    }
  } catch (const Nrbf::TypeError& e) {
    // A wrong graph type is an answer to compare, not a failure: the marker goes to standard
    // output, the reason to standard error, and the exit code is 0.
    std::cout << "type-error\n";
    std::cerr << e.what() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "nrbf_peer_tool: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: nrbf_peer_tool dump FILE | rewrite IN OUT\n";
  // Apart from 1, so a caller can tell a bad command line from a failed run.
  return 2;
}
