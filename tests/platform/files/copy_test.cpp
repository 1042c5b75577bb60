// Copies of live objects against what they copied: the same objects, the same components
// and, field by field, the same values, with references into the copied hierarchy
// pointing at the copy's own counterpart and references outside it kept. Over every
// shipped template (also against a fresh build from its file), every top-level object of
// a real level, and a fixture with a field of every kind. Template copies made from the
// record of the first copy, against copies built from the file, the same way.
#include "FilesFixture.h"
#include "Probe.h"

#include "platform/core/ObjectCopy.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

using engine_detail::FieldTape;

namespace {

std::vector<const GameObject*> Preorder(const GameObject& root) {
  std::vector<const GameObject*> out;
  std::vector<const GameObject*> pending{&root};
  while (!pending.empty()) {
    const GameObject* o = pending.back();
    pending.pop_back();
    out.push_back(o);
    const auto& children = o->transform.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->gameObject);
  }
  return out;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// What differs between two copies of `original`, one line a difference ("" when they
/// agree): a reference into `original` must point at each copy's own counterpart, one out
/// of it at the same outside target. `other` may be `original` itself, which then stands
/// for its own counterpart.
std::string Differences(const GameObject& original, const GameObject& direct, const GameObject& other) {
  std::string out;
  auto note = [&](const std::string& where, const std::string& what) { out += where + ": " + what + "\n"; };
  const auto src = Preorder(original), a = Preorder(direct), b = Preorder(other);
  if (a.size() != src.size() || b.size() != src.size()) return "object counts differ\n";

  // Original -> each copy, for objects, transforms and components alike.
  std::unordered_map<const Object*, const Object*> toA, toB;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const auto &cs = src[i]->Components(), &ca = a[i]->Components(), &cb = b[i]->Components();
    toA[src[i]] = a[i];
    toB[src[i]] = b[i];
    if (ca.size() != cs.size() || cb.size() != cs.size()) {
      note(src[i]->name, "component counts differ");
      continue;
    }
    for (std::size_t k = 0; k < cs.size(); ++k) {
      toA[cs[k].get()] = ca[k].get();
      toB[cs[k].get()] = cb[k].get();
    }
  }
  auto expectTarget = [&](const std::unordered_map<const Object*, const Object*>& to, const Object* original) {
    auto it = to.find(original);
    return it != to.end() ? it->second : original;
  };

  for (std::size_t i = 0; i < src.size(); ++i) {
    const GameObject &s = *src[i], &x = *a[i], &y = *b[i];
    const std::string where = "object '" + s.name + "'";
    if (x.name != y.name || x.tag != y.tag || x.layer != y.layer || x.sceneId != y.sceneId ||
        x.ActiveSelf() != y.ActiveSelf())
      note(where, "name, tag, layer, id or active flag differ");
    if (x.sourceFile != s.sourceFile) note(where, "the copy does not name the original's file");
    const Vector3 pa = x.transform.LocalPosition(), pb = y.transform.LocalPosition();
    const Vector3 sa = x.transform.LocalScale(), sb = y.transform.LocalScale();
    for (int k = 0; k < 3; ++k)
      if (!SameBits(pa[k], pb[k]) || !SameBits(sa[k], sb[k])) note(where, "local position or scale differ");
    const Quaternion ra = x.transform.LocalRotation(), rb = y.transform.LocalRotation();
    if (std::fabs(ra.w * rb.w + ra.x * rb.x + ra.y * rb.y + ra.z * rb.z) < 1 - 1e-6f)
      note(where, "local rotation differs");
    if (x.Components().size() != s.Components().size()) continue;
    for (std::size_t k = 1; k < s.Components().size(); ++k) {
      const Component &cs = *s.Components()[k], &ca = *x.Components()[k], &cb = *y.Components()[k];
      const std::string at = where + ", component " + cs.TypeName();
      if (typeid(ca) != typeid(cs) || typeid(cb) != typeid(cs)) {
        note(at, "types differ");
        continue;
      }
      if (ca.Enabled() != cb.Enabled()) note(at, "enabled flags differ");
      FieldTape ta, tb;
      ta.Record(const_cast<Component&>(ca));
      tb.Record(const_cast<Component&>(cb));
      const auto &ea = ta.Entries(), &eb = tb.Entries();
      if (ea.size() != eb.size()) {
        note(at, "field counts differ");
        continue;
      }
      // Which original target each copy's field stands for: found by mapping the
      // original's own field through each copy's table.
      FieldTape ts;
      ts.Record(const_cast<Component&>(cs));
      for (std::size_t f = 0; f < ea.size(); ++f) {
        const FieldTape::Entry &u = ea[f], &v = eb[f], &o = ts.Entries()[f];
        const std::string field = at + ", field #" + std::to_string(f);
        if (u.kind != v.kind || u.number != v.number || u.text != v.text) {
          note(field, "values differ (" + std::to_string(u.number) + " '" + u.text + "' / " +
                          std::to_string(v.number) + " '" + v.text + "')");
          continue;
        }
        for (int n = 0; n < 4; ++n) {
          // The file format writes a rotation as Euler angles rounded to 1/1000 degree.
          const bool close = u.kind == FieldTape::Kind::Quat ? std::fabs(u.floats[n] - v.floats[n]) < 1e-4f
                                                              : SameBits(u.floats[n], v.floats[n]);
          if (!close) note(field, "numbers differ");
        }
        if (u.target != expectTarget(toA, o.target)) note(field, "the direct copy's reference points elsewhere");
        if (v.target != expectTarget(toB, o.target)) note(field, "the other copy's reference points elsewhere");
      }
    }
  }
  if (SceneFiles::DumpObject(direct).dump(1) != SceneFiles::DumpObject(other).dump(1)) note("dump", "dumps differ");
  return out;
}

/// A copy of `original` in its own scene against `original`; the copy is taken down after
/// the check.
std::string CompareCopy(const GameObject& original) {
  Scene& scene = const_cast<GameObject&>(original).GetScene();
  std::vector<GameObject*> copy = engine_detail::CopyDormant(original, scene);
  const std::string differences = Differences(original, *copy.front(), original);
  engine_detail::DestroyImmediate(*copy.front());
  return differences;
}

EngineConfig ShippedAssets() {
  EngineConfig config;
  config.assetsFolder = std::filesystem::path(TALLY_SOURCE_DIR) / "assets";
  config.seed = 1;
  config.seedGiven = true;
  config.strict = true;
  config.echoLogToStderr = false;
  config.inMemoryServices = true;
  return config;
}

std::vector<std::string> ShippedTemplates() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TALLY_SOURCE_DIR) / "assets/templates"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class ShippedTemplateCopy : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedTemplateCopy, ACopyEqualsItsOriginalAndAFreshBuildFromTheFile) {
  Engine engine(ShippedAssets());
  Scene& scene = SceneManager::GetActiveScene();
  // Built dormant, so that no game callback runs and the copies start from what was read.
  std::vector<GameObject*> made = SceneFiles::InstantiateTemplateDormant(GetParam(), scene);
  EXPECT_EQ(CompareCopy(*made.front()), "");
  std::vector<GameObject*> copy = engine_detail::CopyDormant(*made.front(), scene);
  std::vector<GameObject*> fromFile = SceneFiles::InstantiateTemplateDormantFromFile(GetParam(), scene);
  EXPECT_EQ(Differences(*made.front(), *copy.front(), *fromFile.front()), "");
  for (auto* taken : {&fromFile, &copy, &made}) engine_detail::DestroyImmediate(*taken->front());
}

TEST_P(ShippedTemplateCopy, CopiesFromTheRecordOfTheFirstEqualCopiesBuiltFromTheFile) {
  Engine engine(ShippedAssets());
  Scene& scene = SceneManager::GetActiveScene();
  std::vector<GameObject*> first = SceneFiles::InstantiateTemplateDormant(GetParam(), scene);  // recorded
  std::vector<GameObject*> recorded = SceneFiles::InstantiateTemplateDormant(GetParam(), scene);
  std::vector<GameObject*> fromFile = SceneFiles::InstantiateTemplateDormantFromFile(GetParam(), scene);
  EXPECT_EQ(recorded.size(), first.size());
  EXPECT_EQ(Differences(*first.front(), *recorded.front(), *fromFile.front()), "");
  // Made in the same order as a build from the file: dispatch and Start follow it.
  ASSERT_EQ(recorded.size(), fromFile.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const auto &a = recorded[i]->Components(), &b = fromFile[i]->Components();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k)
      EXPECT_EQ(a[k]->CreationIndex() - recorded.front()->CreationIndex(),
                b[k]->CreationIndex() - fromFile.front()->CreationIndex())
          << recorded[i]->name << " component " << k;
  }
  for (auto* made : {&fromFile, &recorded, &first}) engine_detail::DestroyImmediate(*made->front());
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedTemplateCopy, ::testing::ValuesIn(ShippedTemplates()),
                         [](const auto& info) { return info.param; });

TEST(ShippedLevelCopy, EveryTopLevelObjectOfALevelCopiesAsItIs) {
  // The level's objects refer to one another (the snake to the camera rig, the spawner to
  // its points): copies of one keep pointing at the others.
  Engine engine(ShippedAssets());
  std::vector<GameObject*> level = SceneFiles::LoadDormant("Level1", SceneManager::GetActiveScene());
  int roots = 0;
  for (GameObject* o : level) {
    if (o->transform.Parent()) continue;
    ++roots;
    EXPECT_EQ(CompareCopy(*o), "") << o->name;
  }
  EXPECT_GT(roots, 5);
}

TEST_F(FilesFixture, CopiesOfEveryFieldKindEqualTheirOriginals) {
  Template("Wallet", R"({"object": {"id": "root", "name": "Wallet", "components": [{"type": "Probe", "target": "#label",
      "buddy": "#root/Probe", "anchor": "#label", "friends": ["#root", null, "#label"]}],
    "children": [{"id": "label", "name": "Label", "active": false, "components": [{"type": "Other", "value": 2}]}]}})");
  Scene("Rich", R"({"objects": [
    {"id": "cam", "name": "Cam", "transform": {"position": [0, 10, -5], "rotation": [40.0004, 0, 0]}},
    {"template": "Wallet", "id": "w1", "overrides": {"Probe": {"count": 4, "anchor": "#cam"}}},
    {"id": "rich", "name": "Rich", "layer": "SnakeFood", "transform": {"rotation": [0, 270, 15], "scale": [0.5, 1, 2]},
     "components": [{"type": "Probe", "flag": true, "big": 9007199254740993, "speed": 0.1, "tint": [0.2, 0.4, 0.6, 1],
                     "mode": "Swim", "label": "x\"y", "size": [1e-7, 3], "offset": [1, 2, 3], "extra": [4, 5, 6, 7],
                     "turn": [10.0001, 20, 30], "target": "#w1", "buddy": "#kid/Probe", "anchor": "#kid",
                     "spawn": "template:Wallet", "numbers": [1, -2], "onClick": ["#w1/Probe.Ping", "#kid/Probe.Ping"],
                     "rows": [{"digit": 4, "prefab": "#cam"}, {"digit": 8, "prefab": "#kid", "scale": 0.3}],
                     "friends": ["#cam", null, "#rich", "#kid"]},
                    {"type": "Other", "enabled": false, "value": 7}],
     "children": [{"id": "kid", "name": "Kid", "components": [{"type": "Probe", "target": "#rich", "spawn": "#rich"}]}]}]})");
  Start().LoadSceneNow("Rich");
  for (GameObject* o : SceneManager::GetSceneByName("Rich")->RootObjects()) EXPECT_EQ(CompareCopy(*o), "") << o->name;

  // The check itself sees a reference that the direct copy failed to point into the copy.
  GameObject& rich = *GameObject::Find("Rich");
  ::Scene& scene = rich.GetScene();
  std::vector<GameObject*> direct = engine_detail::CopyDormant(rich, scene);
  direct.front()->GetComponent<Probe>()->anchor = Ref<Transform>(&rich.transform.GetChild(0));
  EXPECT_THAT(Differences(rich, *direct.front(), rich), ::testing::HasSubstr("the direct copy's reference points elsewhere"));
}

namespace {
/// Refuses a negative worth at a load, as game components refuse impossible values; the
/// second refusal sits in a list of records, to show the path of the field named.
class CopyChecked : public Component {
 public:
  struct Row {
    int digit = 2;
    void Fields(FieldVisitor& v) {
      v("digit", digit);
      if (v.IsLoading() && digit < 0) v.Refuse("digit", "must not be negative");
    }
  };
  int worth = 0;
  std::vector<Row> rows{{}, {}};
  void Fields(FieldVisitor& v) override {
    v("rows", rows);
    v("worth", worth);
    if (v.IsLoading() && worth < 0) v.Refuse("worth", "must not be negative");
  }
};
REGISTER_COMPONENT(CopyChecked);
}  // namespace

TEST_F(FilesFixture, ACopiedValueTheComponentRefusesFailsTheCopyNamingTheFieldAndLeavesNothing) {
  Scene("S", R"({"objects": [{"name": "Pot", "children": [{"name": "Coin", "components": [{"type": "CopyChecked"}]}]}]})");
  Start().LoadSceneNow("S");
  GameObject& pot = *GameObject::Find("Pot");
  CopyChecked& checked = *pot.transform.GetChild(0).gameObject.GetComponent<CopyChecked>();
  const std::size_t before = SceneManager::GetActiveScene().ObjectCount();
  struct Case {
    int worth, secondDigit;
    const char* named;
  };
  for (const Case& c : {Case{-1, 2, "field \"worth\": must not be negative"},
                        Case{1, -4, "field \"rows[1].digit\": must not be negative"}}) {
    checked.worth = c.worth;
    checked.rows[1].digit = c.secondDigit;
    try {
      Instantiate(pot, {0, 0, 0}, Quaternion{1, 0, 0, 0});
      ADD_FAILURE() << "copied a refused value";
    } catch (const DataError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("copy of 'Pot': object 'Coin', component CopyChecked, ") +
                                                 c.named));
    }
    EXPECT_EQ(SceneManager::GetActiveScene().ObjectCount(), before) << "the half-made copy is taken down";
  }
}
