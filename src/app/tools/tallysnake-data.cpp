// tallysnake-data: looks into and mends the local data file ("data.dt") for player
// support and debugging, without starting the game.
//   tallysnake-data show FILE            the store as one JSON object
//   tallysnake-data set FILE KEY INT     store a 32-bit integer under KEY and save
// A file that cannot be read is reported in one line and never overwritten.
#include "persistence/LocalStorage.h"
#include "persistence/Nrbf.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: tallysnake-data show FILE\n"
    "       tallysnake-data set FILE KEY INT\n";

nlohmann::ordered_json ToJson(const Nrbf::Value& value) {
  using Type = Nrbf::Value::Type;
  const auto bits = value.Bits();
  switch (value.GetType()) {
    case Type::Null: return nullptr;
    case Type::Boolean: return value.AsBoolean();
    case Type::String:
    case Type::Char:
    case Type::Decimal: return value.Text();
    case Type::Byte:
    case Type::UInt16:
    case Type::UInt32:
    case Type::UInt64: return bits;
    case Type::SByte:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64: return static_cast<std::int64_t>(bits);
    case Type::Single:
    case Type::Double: {
      const double d = value.GetType() == Type::Double ? value.AsDouble() : static_cast<double>(value.AsSingle());
      if (std::isfinite(d)) return d;
      return std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
    }
    case Type::TimeSpan:
    case Type::DateTime:
      return nlohmann::ordered_json{{"type", std::string(Nrbf::Value::TypeName(value.GetType()))},
                                    {"ticks", static_cast<std::int64_t>(bits)}};
  }
  return nullptr;
}

int Show(const std::string& file) {
  auto data = LocalStorage::ReadFile(file);
  if (!data) {
    std::cerr << "tallysnake-data: " << file << ": no such file\n";
    return 1;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : data->Entries()) out[key] = ToJson(value);
  std::cout << out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}

int Set(const std::string& file, const std::string& key, std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    std::cerr << "tallysnake-data: \"" << text << "\" is not a 32-bit integer\n";
    return 2;
  }
  // A missing file starts an empty store; an unreadable one throws before anything is written.
  Nrbf::Dictionary data = LocalStorage::ReadFile(file).value_or(Nrbf::Dictionary{});
  data.Set(key, Nrbf::Value::Int32(value));
  LocalStorage::WriteFile(file, data);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "show" && argc == 3) return Show(argv[2]);
    if (command == "set" && argc == 5) return Set(argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    // One line, whatever the file put into the message (a key may hold a line break).
    std::string line = e.what();
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::cerr << "tallysnake-data: " << line << "\n";
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
