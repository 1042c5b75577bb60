// Parsing of materials.json, and the tables kept by folder and content for the engines'
// libraries. A broken file is a level maker's mistake: the error names the file, the
// material and the key.
#include "platform/render/MaterialTable.h"

#include "platform/base/Context.h"
#include "platform/base/JsonText.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// The digit's value 0..15 in either letter case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes a hex string or an array of 3 or 4 numbers. Alpha stays 1 when left out, and everything
// else ends in a DataError that begins with `where`.
Color ParseColor(const nlohmann::json& value, const std::string& where) {
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float channels[4] = {1, 1, 1, 1};
      bool ok = true;
      // Each step reads the two digits after i, so i = 0, 2, 4 (and 6 with alpha) fill channels 0
      // to 3. In "#ff8000", i = 2 reads "80", which is 128 / 255, about 0.5. The length check
      // above keeps i + 2 inside the string.
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) ok = false;
        else channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return Color{channels[0], channels[1], channels[2], channels[3]};
    }
    throw DataError(where + ": colour \"" + s + "\" is not #rrggbb or #rrggbbaa");
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Checked before get, which would otherwise throw the JSON library's own exception without
      // naming the material.
      if (!value[i].is_number()) throw DataError(where + ": colour channel " + std::to_string(i) + " is not a number");
      float c = value[i].get<float>();
      // Written as a negated range so that a NaN, which fails both comparisons, would be refused
      // too.
      if (!(c >= 0 && c <= 1))
        throw DataError(where + ": colour channel " + std::to_string(i) + " is " + value[i].dump() +
                        ", outside 0..1");
      channels[i] = c;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  throw DataError(where + ": colour must be [r, g, b, a] (0..1) or \"#rrggbb\", got " + value.dump());
}

// Strict on purpose of clear errors: 0, 1 and "true" are refused rather than converted.
bool ParseBool(const nlohmann::json& value, const std::string& where) {
  if (!value.is_boolean()) throw DataError(where + " must be true or false, got " + value.dump());
  return value.get<bool>();
}

}  // namespace

// Checks run from the raw bytes inwards: NUL, byte order mark, JSON syntax, outer shape, then each
// material. The first problem throws, so a caller gets a complete table or none.
MaterialTable MaterialTable::Parse(std::string_view text, const std::string& source) {
  // The parser would take a NUL for the end of the text and drop what follows unseen.
  if (std::string nul = json_text::NulByte(text); !nul.empty()) throw DataError(source + ": " + nul);
  // A shorter body means a mark was found. The full text is still what gets parsed, as the JSON
  // parser skips a leading mark itself.
  if (json_text::Body(text).size() != text.size())
    Debug::LogOnce(source + ": starts with a UTF-8 byte order mark; read it as if it had none");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw DataError(source + ": not valid JSON: " + e.what());
  }
  // The order matters: indexing a missing key on a non-const JSON object would insert a null, so
  // contains comes first. Other top-level keys are ignored.
  if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_object())
    throw DataError(source + ": expected {\"materials\": {\"Name\": {...}}}");
  MaterialTable table;
  table._source = source;
  for (const auto& [name, entry] : doc["materials"].items()) {
    const std::string where = source + ": material \"" + name + "\"";
    if (!entry.is_object()) throw DataError(where + " must be an object");
    // Keys the entry leaves out keep the defaults of Material, so an empty object is a valid
    // material.
    Material m;
    m.name = name;
    // An unknown key is an error, so that a misspelt one cannot quietly leave its default in
    // place.
    for (const auto& [key, value] : entry.items()) {
      if (key == "color")
        m.color = ParseColor(value, where + " color");
      else if (key == "lit")
        m.lit = ParseBool(value, where + " lit");
      else if (key == "transparent")
        m.transparent = ParseBool(value, where + " transparent");
      else
        throw DataError(where + ": unknown key \"" + key + "\" (known: color, lit, transparent)");
    }
    table._materials.emplace(name, std::move(m));
  }
  return table;
}

// Parses anew on each call and hands back a table the caller owns, unlike Kept below. Binary mode
// passes the file's bytes on unchanged.
MaterialTable MaterialTable::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": cannot be read (the named materials live there)");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

namespace {

// The table of `folder`'s materials.json as it reads now. Every table parsed stays for
// the life of the program (a handful of small files in a test run, one in the game), so
// the references handed out never dangle; the same folder and text give the same table.
const MaterialTable& Kept(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "materials.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": cannot be read (the named materials live there)");
  std::ostringstream text;
  text << in.rdbuf();
  static std::mutex mutex;
  // The folder is part of the key as well as the text, because a table's source names its own file
  // in errors: equal files in two folders give two tables.
  static std::map<std::pair<std::filesystem::path, std::string>, std::unique_ptr<const MaterialTable>> tables;
  // Held through the parse, so two threads asking for the same text cannot both build it. The file
  // itself is read before the lock.
  std::lock_guard lock(mutex);
  // Indexing creates an empty slot first. If Parse throws, the slot stays null and the next call
  // with this text parses again.
  auto& slot = tables[{folder, text.str()}];
  if (!slot) slot = std::make_unique<const MaterialTable>(MaterialTable::Parse(text.str(), file.string()));
  return *slot;
}

}  // namespace

// Only remembers the folder; no file is touched until Table is called.
MaterialLibrary::MaterialLibrary(std::filesystem::path assetsFolder) : _folder(std::move(assetsFolder)) {}
MaterialLibrary::~MaterialLibrary() = default;

const MaterialTable& MaterialLibrary::Table() {
  // Assigned only once Kept has returned, so a failure leaves it null for another try. The pointer
  // does not own the table, and later edits to the file go unseen by this library.
  if (!_table) _table = &Kept(_folder);
  return *_table;
}

const MaterialTable& MaterialTable::Shared() {
  if (const EngineContext* c = CurrentContext(); c && c->materials) return c->materials->Table();
  // Initialised on the first call that gets here and then fixed for the whole run. If Kept throws,
  // the language leaves the static uninitialised and the next call tries again.
  static const MaterialTable& sourceTree = Kept(TALLY_ASSETS_DIR);
  return sourceTree;
}

// The map's std::less<> lets a string_view be looked up without building a std::string. The
// reference points into this table, so it lasts only as long as the table does.
const Material& MaterialTable::Find(std::string_view name) const {
  auto it = _materials.find(name);
  if (it == _materials.end())
    throw DataError("Unknown material \"" + std::string(name) + "\": add it to " + _source);
  return it->second;
}

// Uses the same exact, case-sensitive lookup as Find, but answers false where Find throws.
bool MaterialTable::Exists(std::string_view name) const { return _materials.find(name) != _materials.end(); }
