// Scene files: every field kind read, every reference form resolved, template instances
// with overrides, and one clear message per kind of mistake in a file.
#include "FilesFixture.h"
#include "Probe.h"

#include "platform/core/Scene.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Looks at the scene's root objects alone, so children are not found by name. It gives null both
// for a scene that isn't loaded and for a missing name, and the first match if a name repeats.
GameObject* Root(const std::string& scene, const std::string& name) {
  Scene* s = SceneManager::GetSceneByName(scene);
  if (!s) return nullptr;
  for (GameObject* o : s->RootObjects())
    if (o->name == name) return o;
  return nullptr;
}

}  // namespace

TEST_F(FilesFixture, ReadsEveryFieldKind) {
  Scene("S", R"({"objects": [
    {"id": "a", "name": "A", "layer": "Snake", "tag": "Player", "active": true,
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Probe", "flag": true, "count": -7, "big": 9000000000, "speed": 2.5,
                     "label": "hi", "size": [1, 2], "offset": [1, 2, 3], "extra": [1, 2, 3, 4],
                     "turn": [0, 180, 0], "tint": "#ff000080", "mode": "Swim", "numbers": [4, 5, 6],
                     "rows": [{"digit": 8, "scale": 1.5, "prefab": "template:T"}, {"digit": 16}]}]}]})");
  // The template has to exist before the load, because a field naming an absent template makes the
  // scene fail.
  Template("T", R"({"object": {"name": "T"}})");
  Start().LoadSceneNow("S");
  GameObject* a = Root("S", "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->LayerName(), "Snake");
  EXPECT_EQ(a->tag, "Player");
  EXPECT_TRUE(Math::ApproximatelyEqual(a->transform.Position(), {1, 2, 3}));
  EXPECT_TRUE(Math::ApproximatelyEqual(a->transform.LocalScale(), {2, 2, 2}));
  // The rotation is in degrees about x, y and z: a quarter turn about y takes the forward axis
  // from +z to +x.
  EXPECT_TRUE(Math::ApproximatelyEqual(a->transform.Forward(), {1, 0, 0}));
  const Probe& p = *a->GetComponent<Probe>();
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.count, -7);
  // Nine billion doesn't fit in 32 bits, so this fails if the value passes through an int on its
  // way.
  EXPECT_EQ(p.big, 9000000000LL);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_EQ(p.label, "hi");
  EXPECT_EQ(p.size, Vector2(1, 2));
  EXPECT_EQ(p.extra, Vector4(1, 2, 3, 4));
  // The absolute value is taken because a quaternion and its negative are the same rotation. For
  // 180 degrees about y, the y part is sin(90°) = 1, with either sign.
  EXPECT_NEAR(std::abs(p.turn.y), 1.0f, 1e-5f);  // half a turn about y
  EXPECT_FLOAT_EQ(p.tint.r, 1.0f);
  EXPECT_FLOAT_EQ(p.tint.g, 0.0f);
  // The last two digits of the colour are the alpha: hex 80 is 128, out of 255.
  EXPECT_NEAR(p.tint.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(p.mode, Probe::Mode::Swim);
  EXPECT_EQ(p.numbers, (std::vector<int>{4, 5, 6}));
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(p.rows[0].digit, 8);
  EXPECT_FLOAT_EQ(p.rows[0].scale, 1.5f);
  EXPECT_EQ(p.rows[0].prefab.templateName, "T");
  EXPECT_EQ(p.rows[1].digit, 16);
  EXPECT_FLOAT_EQ(p.rows[1].scale, 1.0f);  // not in the file: stays at its default
}

// Object a refers to b before b has appeared in the file, so references can't be resolved as they
// are read; the objects must exist first. The child c looks back at a and names the component type
// in its references.
TEST_F(FilesFixture, ResolvesEveryReferenceFormIncludingForwardOnes) {
  Scene("S", R"({"objects": [
    {"id": "a", "name": "A", "components": [
       {"type": "Probe", "target": "#b", "anchor": "#b", "buddy": "#b", "spawn": "#b",
        "friends": ["#b", null, "#a"], "onClick": ["#b/Probe.Ping", "#b/Probe.Ping"]}]},
    {"id": "b", "name": "B", "components": [{"type": "Other", "value": 3}, {"type": "Probe"}],
     "children": [{"id": "c", "name": "C", "components": [{"type": "Probe", "buddy": "#a/Probe",
                                                           "anchor": "#a/Transform"}]}]}]})");
  Start().LoadSceneNow("S");
  GameObject* a = Root("S", "A");
  GameObject* b = Root("S", "B");
  ASSERT_TRUE(a && b);
  const Probe& pa = *a->GetComponent<Probe>();
  Probe* pb = b->GetComponent<Probe>();
  // The same text "#b" gives an object, its transform, a component or a prefab, depending on the
  // type of the field that holds it.
  EXPECT_EQ(pa.target.Get(), b);
  EXPECT_EQ(pa.anchor.Get(), &b->transform);
  EXPECT_EQ(pa.buddy.Get(), pb);  // "#id": the first component of the wanted type
  EXPECT_EQ(pa.spawn.object.Get(), b);
  ASSERT_EQ(pa.friends.size(), 3u);
  EXPECT_EQ(pa.friends[0].Get(), b);
  // A null in the list is an empty reference that keeps its place, so the entries after it are not
  // shifted.
  EXPECT_FALSE(pa.friends[1]);
  EXPECT_EQ(pa.friends[2].Get(), a);
  // The action is listed twice and runs twice: equal entries are not merged.
  for (const ActionRef& action : pa.onClick) action.Invoke();
  EXPECT_EQ(pb->pings, 2);

  const Probe& pc = *b->transform.GetChild(0).gameObject.GetComponent<Probe>();
  EXPECT_EQ(pc.buddy.Get(), &pa);
  EXPECT_EQ(pc.anchor.Get(), &a->transform);
}

// An override key is a component type on the instance's root, such as "Probe", or a child's name,
// a colon and the type, such as "Label:Probe". Only the fields named there change. Ids inside the
// template belong to one instance, which lets both wallets hold a "label" without a clash.
TEST_F(FilesFixture, TemplateInstancesTakeOverridesAndKeepTheirOwnIds) {
  Template("Wallet", R"({"object": {"id": "root", "name": "Wallet", "components": [
      {"type": "Probe", "count": 1, "speed": 4, "target": "#label"}],
    "children": [{"id": "label", "name": "Label", "components": [{"type": "Probe", "label": "two"}]}]}})");
  Scene("S", R"({"objects": [
    {"id": "cam", "name": "Cam"},
    {"template": "Wallet", "id": "w1", "transform": {"position": [5, 0, 0]},
     "overrides": {"Probe": {"count": 5, "anchor": "#cam"}, "Label:Probe": {"label": "five"}}},
    {"template": "Wallet", "id": "w2", "name": "Plain"},
    {"id": "user", "name": "User", "components": [{"type": "Probe", "target": "#w1", "buddy": "#w2"}]}]})");
  Start().LoadSceneNow("S");
  // The first instance gives no name and keeps the template's; the second replaces it with
  // "Plain". The lookups by name rely on that.
  GameObject* w1 = Root("S", "Wallet");
  GameObject* w2 = Root("S", "Plain");
  ASSERT_TRUE(w1 && w2);
  const Probe& p1 = *w1->GetComponent<Probe>();
  const Probe& p2 = *w2->GetComponent<Probe>();
  EXPECT_EQ(p1.count, 5);
  EXPECT_FLOAT_EQ(p1.speed, 4);  // from the template, not overridden
  // An id in an override is looked up among the scene's ids, so an instance can point at objects
  // its template knows nothing about.
  EXPECT_EQ(p1.anchor.Get(), &Root("S", "Cam")->transform);
  // The second instance still has the template's 1, so the override of the first didn't alter the
  // shared template.
  EXPECT_EQ(p2.count, 1);
  EXPECT_TRUE(Math::ApproximatelyEqual(w1->transform.Position(), {5, 0, 0}));
  // Each copy's template-local "#label" points at its own child.
  EXPECT_EQ(p1.target.Get(), &w1->transform.GetChild(0).gameObject);
  EXPECT_EQ(p2.target.Get(), &w2->transform.GetChild(0).gameObject);
  EXPECT_EQ(w1->transform.GetChild(0).gameObject.GetComponent<Probe>()->label, "five");
  EXPECT_EQ(w2->transform.GetChild(0).gameObject.GetComponent<Probe>()->label, "two");
  // Scene ids name the instances.
  const Probe& user = *Root("S", "User")->GetComponent<Probe>();
  EXPECT_EQ(user.target.Get(), w1);
  EXPECT_EQ(user.buddy.Get(), &p2);
}

// Covers changing a nested child by path ("Gate/Key:Transform"), letting a scene's reference
// replace the template's, and hanging extra children on an instance.
TEST_F(FilesFixture, AnInstanceMovesAChildOfItsTemplateAndAddsChildrenOfItsOwn) {
  Template("Frame", R"({"object": {"name": "Frame", "children": [
      {"id": "gate", "name": "Gate", "transform": {"position": [0, 0, 28], "scale": [2, 2, 2]},
       "children": [{"name": "Key", "transform": {"position": [0, 1, -3.5]}}]},
      {"name": "Snake", "components": [{"type": "Probe", "anchor": "#gate"}]}]}})");
  // The template's own ids are its own: the level points the probe at its own object.
  Scene("S", R"({"objects": [
    {"template": "Frame", "transform": {"position": [0, 0, 2]},
     "overrides": {"Gate:Transform": {"position": [1, 0, 40]}, "Gate/Key:Transform": {"rotation": [0, 90, 0]},
                   "Snake:Probe": {"anchor": "#points"}},
     "children": [{"id": "points", "name": "Points", "transform": {"position": [0, 0, 5]}}]}]})");
  Start().LoadSceneNow("S");
  GameObject* frame = Root("S", "Frame");
  ASSERT_NE(frame, nullptr);
  const Transform& gate = frame->transform.GetChild(0);
  // The override replaces the gate's local position, and the frame's own offset is added: z is 40
  // + 2 = 42.
  EXPECT_TRUE(Math::ApproximatelyEqual(gate.Position(), {1, 0, 42}));
  EXPECT_TRUE(Math::ApproximatelyEqual(gate.LocalScale(), {2, 2, 2})) << "what the override leaves out stays";
  const Transform& key = gate.GetChild(0);
  // The key's local (0, 1, -3.5) is scaled by the gate's 2 to (0, 2, -7) and added to (1, 0, 42),
  // giving (1, 2, 35). Its rotation override leaves that position alone.
  EXPECT_TRUE(Math::ApproximatelyEqual(key.Position(), {1, 2, 35})) << "the key moves with its gate";
  EXPECT_NEAR(key.Forward().x, 1.0f, 1e-4f);
  // The template's two children come first and the instance's own child after them, which is why
  // Points is at index 2.
  ASSERT_EQ(frame->transform.ChildCount(), 3);
  const Transform& points = frame->transform.GetChild(2);
  EXPECT_EQ(points.gameObject.name, "Points");
  EXPECT_EQ(frame->transform.GetChild(1).gameObject.GetComponent<Probe>()->anchor.Get(), &points);
}

// The key in the override is misspelt on purpose. Transform overrides must refuse unknown fields
// as component overrides do, or a typing slip would silently leave the gate where it was.
TEST_F(FilesFixture, ATransformOverrideNamesWhatIsWrong) {
  Template("Frame", R"({"object": {"name": "Frame", "children": [{"name": "Gate"}]}})");
  Scene("S", R"({"objects": [{"template": "Frame", "overrides": {"Gate:Transform": {"positon": [0, 0, 1]}}}]})");
  try {
    Start().LoadSceneNow("S");
    FAIL() << "loaded";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Transform"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("\"positon\": unknown field"));
  }
}

// Two ways of making an object: from a template file, and by copying one that is already in the
// scene, with the values it holds there.
TEST_F(FilesFixture, InstantiatedTemplatesAreFreshCopiesAndCopiesRemapInnerReferences) {
  Template("Wallet", R"({"object": {"name": "Wallet", "components": [{"type": "Probe", "count": 3, "target": "#kid"}],
    "children": [{"id": "kid", "name": "Kid"}]}})");
  Scene("S", R"({"objects": [{"id": "outside", "name": "Outside"},
    {"id": "orig", "name": "Orig", "components": [{"type": "Probe", "target": "#kid", "anchor": "#outside", "count": 9}],
     "children": [{"id": "kid", "name": "Kid"}]}]})");
  Start().LoadSceneNow("S");

  // The template's "#kid" is resolved anew for this instance, so the reference lands on its own
  // child although the scene has a "kid" too.
  GameObject& made = Instantiate(Prefab::FromTemplate("Wallet"), {1, 0, 0}, Quaternion{1, 0, 0, 0});
  const Probe& pm = *made.GetComponent<Probe>();
  EXPECT_EQ(pm.count, 3);
  EXPECT_EQ(pm.target.Get(), &made.transform.GetChild(0).gameObject);

  GameObject* orig = Root("S", "Orig");
  // A reference to something inside the copied tree moves to the matching object in the copy; one
  // that leads out of the tree keeps its target. Otherwise the copy would act on the original's
  // child.
  GameObject& copy = Instantiate(*orig, {0, 0, 0}, Quaternion{1, 0, 0, 0});
  const Probe& pc = *copy.GetComponent<Probe>();
  EXPECT_EQ(pc.count, 9);
  EXPECT_EQ(pc.target.Get(), &copy.transform.GetChild(0).gameObject);  // into the copy
  EXPECT_EQ(pc.anchor.Get(), &Root("S", "Outside")->transform);        // outside: unchanged
}

// One broken scene and what its message must say. Every fragment has to occur, in whatever order,
// so the rest of the wording can change freely.
struct BrokenFile {
  const char* what;
  std::string scene;
  std::vector<std::string> expected;  // fragments of the one message
};

// FilesFixture already brings GoogleTest's Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class LoaderErrors : public FilesFixture, public ::testing::WithParamInterface<BrokenFile> {};

// The templates are written for every case, though few use them. Loop and Loop2 contain each other
// and do no harm until a scene asks for one, since a template is read when it is needed.
TEST_P(LoaderErrors, NameFileObjectAndField) {
  Template("Loop", R"({"object": {"name": "Loop", "children": [{"template": "Loop2"}]}})");
  Template("Loop2", R"({"object": {"name": "Loop2", "children": [{"template": "Loop"}]}})");
  Template("Good", R"({"object": {"name": "Good", "components": [{"type": "Probe"}]}})");
  Scene("Broken", GetParam().scene);
  Start();
  const std::string message = LoadError("Broken");
  EXPECT_THAT(message, HasSubstr("Broken.json")) << GetParam().what;
  for (const std::string& fragment : GetParam().expected) EXPECT_THAT(message, HasSubstr(fragment)) << GetParam().what;
  // The message has to stay on one line even when the broken text itself spans several.
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
  // Nothing of a broken file is left behind.
  EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    EveryErrorClass, LoaderErrors,
    ::testing::Values(
        BrokenFile{"bad JSON", "{\"objects\": [\n  {\"name\": \"A\",\n   \"components\": [}\n]}",
                   {"bad JSON", "line 3, column"}},
        BrokenFile{"unknown type",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
                                   {"name": "B", "components": [{"type": "Nope"}]}]})",
                   {"object 'B'", "unknown component type \"Nope\""}},
        BrokenFile{"unknown field", R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
                   {"object 'A' (id \"a\")", "component Probe", "field \"sped\"", "known fields: flag, count", "speed"}},
        BrokenFile{"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": "many"}]}]})",
                   {"object 'A'", "field \"count\"", "expected a whole number, got a string"}},
        BrokenFile{"wrong list element",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe", "numbers": [1, 2.5]}]}]})",
                   {"field \"numbers[1]\"", "expected a whole number"}},
        BrokenFile{"unknown record field",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe", "rows": [{"digit": 2}, {"dgit": 4}]}]}]})",
                   {"field \"rows[1].dgit\"", "known fields: digit, prefab, scale"}},
        BrokenFile{"bad enum", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mode": "Fly"}]}]})",
                   {"field \"mode\"", "\"Fly\" is not one of Walk, Run, Swim"}},
        BrokenFile{"dangling reference",
                   R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Probe", "target": "#ghost"}]}]}]})",
                   {"object 'P/A'", "field \"target\"", "dangling reference \"#ghost\""}},
        BrokenFile{"reference of the wrong type",
                   R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Other"}, {"type": "Probe", "buddy": "#a/Other"}]}]})",
                   {"field \"buddy\"", "is a Other, but the field takes a Probe"}},
        BrokenFile{"missing component in a reference",
                   R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "buddy": "#a/Other"}]}]})",
                   {"field \"buddy\"", "has no component Other"}},
        BrokenFile{"unknown action",
                   R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "onClick": ["#a/Probe.Pong"]}]}]})",
                   {"field \"onClick[0]\"", "no registered action \"Pong\""}},
        BrokenFile{"template cycle", R"({"objects": [{"name": "A"}, {"template": "Loop"}]})",
                   {"template cycle: Loop -> Loop2 -> Loop"}},
        BrokenFile{"template name with a path", R"({"objects": [{"template": "../../etc/passwd"}]})",
                   {"refused template name \"../../etc/passwd\""}},
        BrokenFile{"missing template in a field",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe", "spawn": "template:Absent"}]}]})",
                   {"field \"spawn\"", "template \"Absent\" not found"}},
        BrokenFile{"override of a missing child",
                   R"({"objects": [{"template": "Good", "id": "g", "overrides": {"Nope:Probe": {"count": 1}}}]})",
                   {"(id \"g\")", "component Nope:Probe", "no child \"Nope\""}},
        BrokenFile{"override with an unknown field",
                   R"({"objects": [{"template": "Good", "overrides": {"Probe": {"cont": 1}}}]})",
                   {"component Probe", "field \"cont\"", "unknown field"}},
        BrokenFile{"number beyond float range",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1e39}]}]})",
                   {"object 'A'", "field \"speed\"", "out of range for a float"}},
        BrokenFile{"number beyond double range", R"({"objects": [{"name": "A", "transform": {"position": [0, 0, 1e999]}}]})",
                   {"bad JSON", "number overflow"}},
        BrokenFile{"unknown layer", R"({"objects": [{"name": "A", "layer": "Lava"}]})", {"object 'A'", "unknown layer \"Lava\""}},
        BrokenFile{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
                   {"object 'A'", "unknown key \"colour\""}},
        BrokenFile{"duplicate id", R"({"objects": [{"id": "x", "name": "A"}, {"id": "x", "name": "B"}]})",
                   {"object 'B' (id \"x\")", "used twice"}},
        BrokenFile{"no objects list", R"({"object": []})", {"unknown top-level key \"object\""}},
        BrokenFile{"a NUL byte after the JSON value",
                   std::string("{\"objects\": []}\n\0{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\"}]}]}", 80),
                   {"has a NUL byte at byte 16 (line 2, column 1)"}},
        BrokenFile{"bytes after the JSON value",
                   R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]} {"objects": []})",
                   {"bad JSON", "expected end of input"}}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) {
      // GoogleTest takes letters, digits and underscores in a parameterised name, so "bad JSON"
      // becomes bad_JSON. Names must also be unique: two descriptions that differ in punctuation
      // alone would collide.
      std::string name = info.param.what;
      // The cast to unsigned char matters because isalnum is undefined for negative values, which
      // a plain char can have.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(FilesFixture, AByteOrderMarkBeforeASceneIsReadPastAndSaid) {
  Scene("Marked", "\xEF\xBB\xBF{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"count\": 4}]}]}");
  Start();
  // LoadError gives an empty string when the scene loads, so this is the success check.
  EXPECT_EQ(LoadError("Marked"), "");
  ASSERT_EQ(FindObjectsOfType<Probe>(true).size(), 1u);
  EXPECT_EQ(FindObjectsOfType<Probe>(true)[0]->count, 4);
  const auto& lines = Debug::Captured();
  // The count must be exactly one: the mark is neither passed over in silence nor reported again
  // for the same load.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       (root / "scenes" / "Marked.json").string() +
                           ": starts with a UTF-8 byte order mark; read it as if it had none"),
            1);
}

// Scene and template names become parts of a path, so anything that could lead out of the folder
// or name another file is refused: dots, slashes, backslashes and drive letters. An empty name and
// one starting with a digit are refused as well.
TEST_F(FilesFixture, RefusesSceneNamesThatAreNotPlainIdentifiers) {
  Start();
  for (const char* bad : {"../x", "a/b", "", "1abc", "x.json", "/etc/passwd", "C:\\x"}) {
    EXPECT_THROW(SceneFiles::ScenePath(bad), DataError) << bad;
    EXPECT_THROW(SceneFiles::TemplatePath(bad), DataError) << bad;
  }
  // No such file was written in this test, so building a path checks the name and not whether the
  // file exists.
  EXPECT_EQ(SceneFiles::ScenePath("Level_2"), root / "scenes" / "Level_2.json");
}

// A valid name without a file gets past the name check and fails in the load, with the full path
// in the message so that the reader knows where to put it.
TEST_F(FilesFixture, MissingSceneFileNamesThePath) {
  Start();
  const std::string message = LoadError("Absent");
  EXPECT_THAT(message, HasSubstr((root / "scenes" / "Absent.json").string()));
  EXPECT_THAT(message, HasSubstr("not found"));
}

// The count in the file goes 1, 2, 3, and each value is seen only after the cache has gone, first
// by an explicit clear and then with the engine. Code that rewrites a template while an engine
// runs has to clear the cache to see the change.
TEST_F(FilesFixture, TemplateFilesAreReadOnceUntilTheCacheIsCleared) {
  Template("T", R"({"object": {"name": "T", "components": [{"type": "Probe", "count": 1}]}})");
  Start();
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).GetComponent<Probe>()->count, 1);
  Template("T", R"({"object": {"name": "T", "components": [{"type": "Probe", "count": 2}]}})");
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).GetComponent<Probe>()->count, 1);  // cached
  SceneFiles::ClearTemplateCache();
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).GetComponent<Probe>()->count, 2);
  Template("T", R"({"object": {"name": "T", "components": [{"type": "Probe", "count": 3}]}})");
  engine.reset();  // the cache goes with its engine: the next one reads the file again
  Start();
  EXPECT_EQ(Instantiate(Prefab::FromTemplate("T")).GetComponent<Probe>()->count, 3);
}

TEST_F(FilesFixture, LoadedObjectsWakeOnlyAfterEveryReferenceIsSet) {
  // A component that reads its reference in Awake sees it set, even though the target
  // comes later in the file.
  Scene("S", R"({"objects": [{"name": "A", "components": [{"type": "AwakeReader", "other": "#b"}]},
                            {"id": "b", "name": "B", "components": [{"type": "Other", "value": 42}]}]})");
  Start().LoadSceneNow("S");
  // seen starts at -1 and is written in Awake, so 42 proves two things: the reference was set, and
  // the fields of the later object had been filled before the first Awake ran.
  EXPECT_EQ(Root("S", "A")->GetComponent<AwakeReader>()->seen, 42);
}

// The original refers to itself and to its inactive child, through a prefab field, a list and an
// action, and has a disabled component. A copy has to carry over the states and redirect every one
// of those references.
TEST_F(FilesFixture, CopiesKeepDisabledComponentsAndRemapActionsAndPrefabsIntoTheCopy) {
  Scene("S", R"({"objects": [{"id": "orig", "name": "Orig", "components": [
      {"type": "Probe", "spawn": "#kid", "onClick": ["#kid/Probe.Ping"], "friends": ["#orig", "#kid"]},
      {"type": "Other", "enabled": false, "value": 4}],
    "children": [{"id": "kid", "name": "Kid", "active": false, "components": [{"type": "Probe"}]}]}]})");
  Start().LoadSceneNow("S");
  GameObject* orig = Root("S", "Orig");
  GameObject& copy = Instantiate(*orig, {0, 0, 0}, Quaternion{1, 0, 0, 0});
  GameObject& kid = copy.transform.GetChild(0).gameObject;
  const Probe& p = *copy.GetComponent<Probe>();
  EXPECT_EQ(p.spawn.object.Get(), &kid);
  // "#orig" is the root being copied, so in the copy it becomes the copy itself.
  EXPECT_EQ(p.friends.at(0).Get(), &copy);
  EXPECT_EQ(p.friends.at(1).Get(), &kid);
  EXPECT_FALSE(kid.ActiveSelf());
  EXPECT_FALSE(copy.GetComponent<Other>()->Enabled());
  EXPECT_EQ(copy.GetComponent<Other>()->value, 4);
  // The action runs although the child is inactive. The two counts after it show which object was
  // reached: the copy's child has one ping and the original's none.
  p.onClick.at(0).Invoke();
  EXPECT_EQ(kid.GetComponent<Probe>()->pings, 1);
  EXPECT_EQ(orig->transform.GetChild(0).gameObject.GetComponent<Probe>()->pings, 0);
}

// The mistake is in the child, after a valid Probe on the root, so a loader that stopped there
// without cleaning up would leave a half-built object behind.
TEST_F(FilesFixture, ABrokenTemplateFailsItsInstantiateAndLeavesNothingBehind) {
  Template("Bad", R"({"object": {"name": "Bad", "components": [{"type": "Probe"}],
    "children": [{"name": "Kid", "components": [{"type": "Probe", "count": "x"}]}]}})");
  Start();
  try {
    Instantiate(Prefab::FromTemplate("Bad"));
    ADD_FAILURE() << "a broken template was instantiated";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Bad.json"));
    // The object is named by its path from the template's root, which tells apart children of the
    // same name.
    EXPECT_THAT(e.what(), HasSubstr("object 'Bad/Kid'"));
    EXPECT_THAT(e.what(), HasSubstr("field \"count\""));
  }
  // A frame is run before counting, so cleanup that is put off until the frame ends is allowed
  // for.
  engine->RunFrames(1);
  EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty());
}

// An override replaces a list instead of adding to it: friends goes from 1 entry to 5, rows from 1
// to 3 and onClick from 1 to none. Resizing a vector can move or remove its elements, so a
// reference still waiting to be resolved must not be tied to the address of an element the
// template put there.
TEST_F(FilesFixture, OverridesMayResizeListsThatTheTemplateFilledWithReferences) {
  Template("Group", R"({"object": {"id": "g", "name": "Group", "components": [{"type": "Probe", "friends": ["#g"],
    "rows": [{"prefab": "#g"}], "onClick": ["#g/Probe.Ping"]}]}})");
  Scene("S", R"({"objects": [{"id": "cam", "name": "Cam"},
    {"template": "Group", "overrides": {"Probe": {"friends": ["#cam", "#cam", "#cam", "#cam", "#cam"],
      "rows": [{"prefab": "#cam"}, {"prefab": "#cam"}, {"prefab": "#cam"}], "onClick": []}}}]})");
  Start().LoadSceneNow("S");
  const Probe& p = *Root("S", "Group")->GetComponent<Probe>();
  ASSERT_EQ(p.friends.size(), 5u);
  // Checking each entry shows that the template's "#g" isn't written over the first one after the
  // override has been applied.
  for (const auto& f : p.friends) EXPECT_EQ(f.Get(), Root("S", "Cam"));
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.rows[2].prefab.object.Get(), Root("S", "Cam"));
  EXPECT_TRUE(p.onClick.empty());
}

// Cutting the text at many places reaches strings, numbers, keys and brackets left open, without a
// case written for each.
TEST_F(FilesFixture, EveryTruncationOfASceneFileIsAClearErrorAndLeavesNothing) {
  Template("T", R"({"object": {"name": "T", "components": [{"type": "Probe", "count": 1}]}})");
  const std::string full = R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "target": "#b",
    "rows": [{"digit": 4}], "tint": "#ff0000"}]}, {"template": "T", "id": "b", "overrides": {"Probe": {"count": 2}}}]})";
  Start();
  // The cuts grow by 3 bytes from 0, which is an empty file, and stop short of the whole text,
  // since that one is valid.
  for (std::size_t cut = 0; cut + 1 < full.size(); cut += 3) {
    // The same scene name is written again each time, so this also relies on scene files being
    // read afresh at every load, unlike templates.
    Scene("Cut", full.substr(0, cut));
    const std::string message = LoadError("Cut");
    EXPECT_THAT(message, HasSubstr("Cut.json")) << "cut at " << cut;
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty()) << "cut at " << cut;
  }
  // The same engine loads the whole text after all those failures, so a failed load must not leave
  // behind ids or a half-loaded scene that would block a later one.
  Scene("Cut", full);
  EXPECT_EQ(LoadError("Cut"), "");
}
