// tallysnake-data: looks into and mends the local data file ("data.dt") for player
// support and debugging, without starting the game.
//   tallysnake-data show FILE            the store as one JSON object
//   tallysnake-data set FILE KEY INT     store a 32-bit integer under KEY and save
// A file that cannot be read is reported in one line and never overwritten. `set` holds
// the lock of FILE's folder (the one the game holds while it runs) from its read to its
// write, so two runs at once cannot lose each other's update.
#include "persistence/LocalStorage.h"
#include "persistence/Nrbf.h"
#include "platform/base/AtomicFile.h"
#include "game/RegisterGame.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr std::chrono::milliseconds kLockWait{10000};

constexpr const char* kUsage =
    "usage: tallysnake-data show FILE\n"
    "       tallysnake-data set FILE KEY INT\n";

nlohmann::ordered_json ToJson(const Nrbf::Dictionary& dictionary);

nlohmann::ordered_json ToJson(const Nrbf::Value& value) {
  using Type = Nrbf::Value::Type;
  const auto bits = value.Bits();
  switch (value.GetType()) {
    case Type::PrimitiveArray:
    case Type::StringArray: {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const auto& item : value.Items()) items.push_back(ToJson(item));
      return items;
    }
    case Type::Dictionary: return ToJson(value.AsDictionary());  // depth bounded by the reader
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

nlohmann::ordered_json ToJson(const Nrbf::Dictionary& dictionary) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : dictionary.Entries()) out[key] = ToJson(value);
  return out;
}

int Show(const std::string& file) {
  auto data = LocalStorage::ReadFile(file);
  if (!data) {
    std::cerr << "tallysnake-data: " << file << ": no such file\n";
    return 1;
  }
  const nlohmann::ordered_json out = ToJson(*data);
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
  // Read, change and write under the folder's lock: another `set` (or the game) in
  // between would have its update undone.
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) folder = ".";
  const auto lock = FolderLock::Acquire(folder, kLockWait);
  if (!lock) {
    std::cerr << "tallysnake-data: " << folder.string() << " is in use by another program (the game, or another "
              << "tallysnake-data) for more than " << kLockWait.count() / 1000 << " s; nothing was changed\n";
    return 1;
  }
  // A missing file starts an empty store; an unreadable one throws before anything is written.
  Nrbf::Dictionary data = LocalStorage::ReadFile(file).value_or(Nrbf::Dictionary{});
  data.Set(key, Nrbf::Value::Int32(value));
  // The file is saved once the rename is done; a folder that could not be synced after it
  // is worth a warning, not a failure that would have the caller try again.
  if (const std::string warning = LocalStorage::WriteFile(file, data); !warning.empty())
    std::cerr << "tallysnake-data: warning: " << warning << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGame();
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
