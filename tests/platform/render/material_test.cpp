// Named materials: parsing of materials.json, lookup errors, and the shipped palette's
// wallet ramp (each value must read differently at a glance).
#include "platform/render/MaterialTable.h"
#include "platform/core/Object.h"
#include "platform/render/Render.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <cmath>
#include <random>
#include <string>

namespace {

// Runs f and returns the message of the DataError it throws. Any other exception passes through
// and fails the test. The fallback text contains none of the fragments the tests search for, so a
// call that throws nothing fails as well, with a readable message.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no DataError)";
}

TEST(Material, ParsesHexAndArrayColoursAndFlags) {
  // One entry for each accepted colour form: six hex digits, an array of four fractions, and eight
  // hex digits whose last pair is the alpha.
  MaterialTable table = MaterialTable::Parse(R"({"materials": {
      "Key": {"color": "#ffc928"},
      "Glass": {"color": [0.2, 0.4, 0.6, 0.5], "lit": false, "transparent": true},
      "Tint": {"color": "#00ff0080"}}})",
                                             "test.json");
  EXPECT_EQ(3u, table.Size());
  const Material& key = table.Find("Key");
  EXPECT_EQ("Key", key.name);
  EXPECT_FLOAT_EQ(1, key.color.r);
  // Each pair of hex digits is divided by 255: c9 is 12 * 16 + 9 = 201, and 28 is 2 * 16 + 8 = 40.
  EXPECT_FLOAT_EQ(201.0f / 255, key.color.g);
  EXPECT_FLOAT_EQ(40.0f / 255, key.color.b);
  // Key gives neither alpha nor flags, so these are the defaults: opaque, lit and not transparent.
  EXPECT_FLOAT_EQ(1, key.color.a);
  EXPECT_TRUE(key.lit);
  EXPECT_FALSE(key.transparent);
  const Material& glass = table.Find("Glass");
  EXPECT_EQ((Color{0.2f, 0.4f, 0.6f, 0.5f}), glass.color);
  EXPECT_FALSE(glass.lit);
  EXPECT_TRUE(glass.transparent);
  // The last pair, 80 in hex, is 128.
  EXPECT_FLOAT_EQ(128.0f / 255, table.Find("Tint").color.a);
}

TEST(Material, UnknownNameThrowsNamingIt) {
  MaterialTable table = MaterialTable::Parse(R"({"materials": {"Key": {"color": "#ffffff"}}})", "mats.json");
  EXPECT_TRUE(table.Exists("Key"));
  EXPECT_FALSE(table.Exists("Keys"));
  // "Keys" is one letter longer than a stored name, so a lookup that matched by prefix would be
  // caught here.
  std::string error = ErrorOf([&] { table.Find("Keys"); });
  EXPECT_NE(std::string::npos, error.find("\"Keys\"")) << error;
  EXPECT_NE(std::string::npos, error.find("mats.json")) << error;
}

TEST(Material, BrokenFilesSayWhatAndWhere) {
  // Each case is broken in one way: cut off, no "materials", five hex digits, a digit that is not
  // hex, a component above 1, too few components, a misspelt field, a number for a flag, and a
  // number too large for a double. The last one fails inside the JSON parser, and its error must
  // still come out as a DataError that names the file.
  struct Case {
    const char* text;
    // A fragment the message must contain, so that whoever edits the file can find the place.
    const char* mentions;
  } cases[] = {
      {"{\"materials\": {", "mats.json"},
      {"{\"mats\": {}}", "materials"},
      {R"({"materials": {"Gate": {"color": "#12345"}}})", "Gate"},
      {R"({"materials": {"Gate": {"color": "#12345z"}}})", "#12345z"},
      {R"({"materials": {"Gate": {"color": [1, 2, 0]}}})", "outside 0..1"},
      {R"({"materials": {"Gate": {"color": [1, 0]}}})", "Gate"},
      {R"({"materials": {"Gate": {"colour": "#ffffff"}}})", "colour"},
      {R"({"materials": {"Gate": {"color": "#ffffff", "lit": 1}}})", "lit"},
      {R"({"materials": {"Gate": {"color": [1e999, 0, 0]}}})", "mats.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = ErrorOf([&] { MaterialTable::Parse(c.text, "mats.json"); });
    EXPECT_NE(std::string::npos, error.find(c.mentions)) << error;
  }
}

// Replaces one value somewhere in the document with a value of a random kind.
void DamageOneValue(nlohmann::json& node, std::mt19937& rng) {
  // The last entry becomes the object {"color": 1}, since the JSON library reads a list of pairs
  // that start with a string as an object. It puts a wrong colour where a whole material, or the
  // whole document, was expected.
  const nlohmann::json kinds[] = {nullptr, true, 7, -0.5, "#zz", "text", nlohmann::json::array(),
                                  nlohmann::json::array({1, 2}), nlohmann::json::object(), {{"color", 1}}};
  nlohmann::json* at = &node;
  // Walks down from the root. At each container that is not empty it stops with a chance of one in
  // four, otherwise it steps into a random child; plain values and empty containers end the walk.
  // The root itself can thus be the value replaced. The test for empty also keeps the modulo below
  // from dividing by zero.
  while ((at->is_object() || at->is_array()) && !at->empty() && rng() % 4 != 0) {
    auto it = at->begin();
    std::advance(it, static_cast<long>(rng() % at->size()));
    // Points into the caller's document and not at a copy, so the assignment after the loop
    // changes that document.
    at = &*it;
  }
  *at = kinds[rng() % std::size(kinds)];
}

TEST(Material, DamagedFilesOnlyEverGiveADataError) {
  // Damage to a good file, to its values and to its bytes: every outcome is a table or a
  // DataError, never another exception or a crash.
  const nlohmann::json good = nlohmann::json::parse(R"({"materials": {
      "Key": {"color": "#ffc928", "lit": true},
      "Glass": {"color": [0.2, 0.4, 0.6, 0.5], "transparent": true}}})");
  // Mostly characters with a meaning in JSON, numbers or hex colours, so a changed byte often
  // gives text that is nearly valid and gets past the first checks.
  const char kBytes[] = "{}[]\",:#0123456789abcdefz .-eE";
  // A fixed seed, so each run goes through the same damage and a failure can be repeated.
  std::mt19937 rng(12345);
  int parsed = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    nlohmann::json doc = good;
    DamageOneValue(doc, rng);
    std::string text = doc.dump();
    // Even rounds keep the dumped text, which is valid JSON with a wrong value in it. Odd rounds
    // also overwrite one byte, which may break the syntax itself.
    if (round % 2) {
      std::size_t at = rng() % text.size();
      // The - 1 leaves out the string's closing zero byte.
      text[at] = kBytes[rng() % (sizeof(kBytes) - 1)];
    }
    try {
      MaterialTable::Parse(text, "damaged.json");
      ++parsed;
    } catch (const DataError&) {
      ++refused;
    } catch (const std::exception& other) {
      ADD_FAILURE() << "not a DataError: " << other.what() << "\n" << text;
    }
  }
  // Both outcomes must occur. Otherwise the damage was too harsh or too mild, and the loop would
  // have tested only one side.
  EXPECT_GT(refused, 0);
  EXPECT_GT(parsed, 0);
}

TEST(Material, MissingFileThrowsNamingIt) {
  std::string error = ErrorOf([] { MaterialTable::Load("/nonexistent/materials.json"); });
  EXPECT_NE(std::string::npos, error.find("/nonexistent/materials.json")) << error;
}

TEST(Material, SharedLookupThrowsForAnUnknownName) {
  // The test makes no engine, so the shared palette has to answer lookups without one.
  EXPECT_TRUE(Material::Exists("Default"));
  std::string error = ErrorOf([] { Material::Find("NoSuchMaterial"); });
  EXPECT_NE(std::string::npos, error.find("NoSuchMaterial")) << error;
}

// The hue in degrees, from 0 up to 360, by the usual sextant formula. For #ffc928 red is largest,
// and (201 - 40) / (255 - 40) * 60 gives about 45, a yellow.
float Hue(const Color& c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  // Greys have no hue and would divide by zero below; they count as 0, the same as red.
  if (d <= 0) return 0;
  float h;
  if (mx == c.r)
    h = std::fmod((c.g - c.b) / d, 6.0f);
  else if (mx == c.g)
    h = (c.b - c.r) / d + 2;
  else
    h = (c.r - c.g) / d + 4;
  h *= 60;
  // With red largest and blue above green the angle comes out negative: (1, 0, 0.5) gives -30,
  // which is 330 on the circle.
  return h < 0 ? h + 360 : h;
}

// Straight-line distance in RGB, with alpha left out. Black to white is about 1.73, so the limit
// of 0.15 used below is a small but visible step.
float Distance(const Color& a, const Color& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

TEST(Material, ShippedWalletColoursAreDistinctAlongTheRamp) {
  std::vector<Color> ramp;
  // Doubling from 2 to 8192 gives 13 names, and Find throws if the palette lacks one of them.
  for (int digit = 2; digit <= 8192; digit *= 2) ramp.push_back(Material::Find("Wallet" + std::to_string(digit)).color);
  ASSERT_EQ(13u, ramp.size());
  for (std::size_t i = 0; i < ramp.size(); ++i)
    for (std::size_t j = i + 1; j < ramp.size(); ++j) {
      // Turns an index back into its value for the message: index 0 is 2 << 0 = 2, and index 5 is
      // 2 << 5 = 64.
      SCOPED_TRACE("Wallet" + std::to_string(2 << i) + " vs Wallet" + std::to_string(2 << j));
      EXPECT_GT(Distance(ramp[i], ramp[j]), 0.15f);
    }
  // A 4 and a 64 must not be confused: far apart in hue.
  float d = std::abs(Hue(ramp[1]) - Hue(ramp[5]));
  // Hues lie on a circle, so the shorter way round counts: 350 and 10 are 340 apart by subtraction
  // but only 20 in truth.
  EXPECT_GT(std::min(d, 360 - d), 60);
}

TEST(Material, ShippedPaletteHasTheGameMaterials) {
  for (const char* name : {"Default", "Stage", "Stage1", "Water", "Water1", "Water2", "Gate", "Key", "Door", "Road",
                           "Robber", "Diamond", "UI"})
    EXPECT_TRUE(Material::Exists(name)) << name;
  EXPECT_TRUE(Material::Find("Water1").transparent);
}

// Material names in scene and template files are plain strings: a typo would only show
// as a render error, so every shipped file is checked against the palette here.
void CollectMaterialNames(const nlohmann::json& node, std::vector<std::string>& out) {
  // Walks the whole document and appends each string found in a list under one of the three keys.
  // Entries of another kind are passed over, and a repeated name is added again. A new field that
  // holds material names must be added to the condition, or its typos go unseen.
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      if ((key == "materials" || key == "_stageMaterials" || key == "_waterMaterials") && value.is_array())
        for (const auto& name : value)
          if (name.is_string()) out.push_back(name.get<std::string>());
      // Goes on into the value even when it was a material list; the strings in it are neither
      // objects nor arrays, so they are not collected twice.
      CollectMaterialNames(value, out);
    }
  } else if (node.is_array()) {
    for (const auto& child : node) CollectMaterialNames(child, out);
  }
}

TEST(Material, EveryNameInTheShippedScenesAndTemplatesExists) {
  int files = 0;
  for (const char* folder : {"scenes", "templates"}) {
    std::filesystem::path dir = std::filesystem::path(TALLY_SOURCE_DIR) / "assets" / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      // The final false turns parse exceptions off: bad text gives a discarded value, which the
      // next line tests for.
      nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
      if (doc.is_discarded()) continue;  // broken files are the scene loader's to report
      ++files;
      std::vector<std::string> names;
      CollectMaterialNames(doc, names);
      for (const std::string& name : names) EXPECT_TRUE(Material::Exists(name)) << name << " in " << entry.path();
    }
  }
  // Missing folders and broken files are skipped above, so without this count a wrong path would
  // let the test pass having checked nothing.
  EXPECT_GT(files, 0) << "no scene or template files were found to check";
}

}  // namespace
