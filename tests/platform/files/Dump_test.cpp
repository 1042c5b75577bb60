// Dumps: a loaded scene written out in the scene-file format reads back to the same dump,
// and references in a dump are unambiguous even when objects share or lack ids.
#include "FilesFixture.h"
#include "Probe.h"

#include "platform/core/Scene.h"

#include <nlohmann/json.hpp>

namespace {

// Mixes the forms a dump has to carry over: template copies with and without overrides, references
// to objects, to a component's method and to a template, a null inside a list, an escaped quote,
// an inactive object and a disabled component. "#w1" points at the root of a template copy, so the
// id given in the scene must win over the template's own "root".
const char* kRichScene = R"({"objects": [
  {"id": "cam", "name": "Cam", "tag": "MainCamera", "transform": {"position": [0, 10, -5], "rotation": [40, 0, 0]}},
  {"template": "Wallet", "id": "w1", "transform": {"position": [1.5, 0, 2]},
   "overrides": {"Probe": {"count": 4, "anchor": "#cam"}}},
  {"template": "Wallet", "transform": {"position": [-1, 0, 0.1]}},
  {"name": "NoId", "active": false, "layer": "SnakeFood", "transform": {"rotation": [0, 270, 15], "scale": [0.5, 1, 2]},
   "components": [{"type": "Probe", "speed": 0.1, "tint": [0.2, 0.4, 0.6, 1], "mode": "Run", "label": "x\"y",
                   "turn": [10, 20, 30], "target": "#w1", "spawn": "template:Wallet", "numbers": [1, -2],
                   "rows": [{"digit": 4, "prefab": "#cam"}], "onClick": ["#w1/Probe.Ping"], "friends": ["#cam", null]},
                  {"type": "Other", "enabled": false, "value": 7}]}]})";

}  // namespace

TEST_F(FilesFixture, DumpOfALoadedSceneReloadsToTheSameDump) {
  // The target points inside the template. The scene holds two copies, so "label" occurs twice,
  // and the dump has to keep each copy's reference on its own child.
  Template("Wallet", R"({"object": {"id": "root", "name": "Wallet", "components": [{"type": "Probe", "target": "#label"}],
    "children": [{"id": "label", "name": "Label", "components": [{"type": "Other", "value": 2}]}]}})");
  Scene("Rich", kRichScene);
  Start().LoadSceneNow("Rich");
  const nlohmann::json first = SceneFiles::Dump(*SceneManager::GetSceneByName("Rich"));
  // The dump is a plain JSON value and outlives the engine. Ending the engine here means the
  // second load can't lean on objects left from the first.
  engine.reset();

  Scene("Again", first.dump(2));
  Start().LoadSceneNow("Again");
  const nlohmann::json second = SceneFiles::Dump(*SceneManager::GetSceneByName("Again"));
  // Compared as text, so a number written with other digits counts as a difference too.
  EXPECT_EQ(first.dump(1), second.dump(1));

  // Spot checks that the dump says what was loaded, not merely something stable.
  const auto& objects = first.at("objects");
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0].at("id"), "cam");
  EXPECT_EQ(objects[1].at("id"), "w1");
  const auto& noId = objects[3];
  EXPECT_EQ(noId.at("active"), false);
  EXPECT_EQ(noId.at("layer"), "SnakeFood");
  const auto& probe = noId.at("components").at(0);
  EXPECT_EQ(probe.at("type"), "Probe");
  // Compared with the double 0.1, so a float merely widened on output, 0.10000000149, would fail.
  EXPECT_EQ(probe.at("speed"), 0.1);
  EXPECT_EQ(probe.at("mode"), "Run");
  EXPECT_EQ(probe.at("target"), "#w1");
  // The same kind of field has two spellings: a template keeps its "template:" prefix, while a
  // scene object used as a prefab, as in "rows" below, is written by id.
  EXPECT_EQ(probe.at("spawn"), "template:Wallet");
  EXPECT_EQ(probe.at("onClick").at(0), "#w1/Probe.Ping");
  EXPECT_EQ(probe.at("rows").at(0).at("prefab"), "#cam");
  EXPECT_EQ(noId.at("components").at(1).at("enabled"), false);
}

TEST_F(FilesFixture, DumpGivesSharedAndMissingIdsUniqueOnes) {
  // Both copies bring the id "root" and a reference to it, so writing the ids out unchanged would
  // make "#root" ambiguous.
  Template("Wallet", R"({"object": {"id": "root", "name": "Wallet", "components": [{"type": "Probe", "target": "#root"}]}})");
  Scene("S", R"({"objects": [{"template": "Wallet"}, {"template": "Wallet"}, {"name": "Bare"}]})");
  Start().LoadSceneNow("S");
  const nlohmann::json dump = SceneFiles::Dump(*SceneManager::GetSceneByName("S"));
  const auto& objects = dump.at("objects");
  ASSERT_EQ(objects.size(), 3u);
  std::set<std::string> ids;
  // The set swallows duplicates, so a size of 3 proves the ids distinct. at() throws when the key
  // is missing, so "Bare", which was given no id, must have received one as well.
  for (const auto& o : objects) ids.insert(o.at("id").get<std::string>());
  EXPECT_EQ(ids.size(), 3u);
  // Each copy's self-reference names its own id, not the first copy's.
  for (const auto& o : {objects[0], objects[1]}) {
    std::string self = "#";
    self += o.at("id").get<std::string>();
    EXPECT_EQ(o.at("components").at(0).at("target"), self);
  }
}

TEST_F(FilesFixture, DumpObjectCoversChildren) {
  Scene("S", R"({"objects": [{"name": "P", "children": [{"name": "C", "components": [{"type": "Other", "value": 5}]}]}]})");
  Start().LoadSceneNow("S");
  // The result is the object itself, without the "objects" list that Dump puts around the roots.
  const nlohmann::json dump = SceneFiles::DumpObject(*SceneManager::GetSceneByName("S")->RootObjects().at(0));
  EXPECT_EQ(dump.at("name"), "P");
  EXPECT_EQ(dump.at("children").at(0).at("components").at(0).at("value"), 5);
}
