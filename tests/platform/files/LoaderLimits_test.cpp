// What a damaged or hostile file meets at load: nesting has a floor, sizes and scales a
// ceiling, a key may appear once, "@" references belong to copies, and a template's
// faults show at the load that can reach it. Each is one clear message naming the file,
// the object and the field, and the load leaves nothing behind.
#include "FilesFixture.h"
#include "Probe.h"

#include "platform/core/Scene.h"
#include "platform/motion/Physics.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

/// `levels` objects, each the only child of the one before.
std::string Nested(int levels, const std::string& leaf = R"({"name": "Leaf"})") {
  // Works from the inside out: the leaf is wrapped levels - 1 times, with the number falling, so
  // the outermost object is L1. Nested(3) gives L1 > L2 > Leaf, and Nested(1) is the leaf alone.
  std::string text = leaf;
  for (int i = levels - 1; i > 0; --i) text = R"({"name": "L)" + std::to_string(i) + R"(", "children": [)" + text + "]}";
  return text;
}

int Depth(const GameObject& root) {
  // Counts the root itself, so an object without children has depth 1. It follows the first child
  // at each step, which is enough for the single chains built here.
  int depth = 1;
  for (const Transform* t = &root.transform; t->ChildCount() > 0; t = &t->GetChild(0)) ++depth;
  return depth;
}

}  // namespace

// --- nesting -------------------------------------------------------------------------------

TEST_F(FilesFixture, NestingUpToTheBoundLoadsAndOneLevelMoreIsRefused) {
  Scene("Deepest", R"({"objects": [)" + Nested(Transform::kMaxNesting) + "]}");
  Scene("TooDeep", R"({"objects": [)" + Nested(Transform::kMaxNesting + 1) + "]}");
  Start();
  // An assertion, because the next line dereferences the scene and its first root, which a failed
  // load would not provide.
  ASSERT_EQ(LoadError("Deepest"), "");
  EXPECT_EQ(Depth(*SceneManager::GetSceneByName("Deepest")->RootObjects().at(0)), Transform::kMaxNesting);

  const std::string message = LoadError("TooDeep");
  // The start and the end of the path are checked and the middle is left open, so the message may
  // shorten a long path.
  EXPECT_THAT(message, HasSubstr("TooDeep.json: object 'L1/L2/"));
  EXPECT_THAT(message, HasSubstr("/Leaf'"));
  // The bound is spelled out as a number here and in the tests below, so a change to
  // Transform::kMaxNesting has to be followed in these texts.
  EXPECT_THAT(message, HasSubstr("nest more than 64 levels"));
}

TEST_F(FilesFixture, ThousandsOfNestedLevelsAreARefusalNotAStackOverflow) {
  // The JSON parser itself recurses per level; far past any bound of ours it still
  // answers, and our own walk must not be what breaks.
  Scene("Abyss", R"({"objects": [)" + Nested(6000) + "]}");
  // The same depth by the other way in: no scene names this template, so it is met when
  // Instantiate asks for it.
  Template("Pit", R"({"object": )" + Nested(6000) + "}");
  Start();
  EXPECT_THAT(LoadError("Abyss"), HasSubstr("nest more than 64 levels"));
  try {
    Instantiate(Prefab::FromTemplate("Pit"));
    ADD_FAILURE() << "a 6000-level template was spawned";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Pit.json"));
    EXPECT_THAT(e.what(), HasSubstr("nest more than 64 levels"));
  }
  // Destroyed objects may stay until a frame has run, so one passes before the scene is looked at.
  engine->RunFrames(1);
  EXPECT_TRUE(SceneManager::GetActiveScene().RootObjects().empty()) << "nothing of either is left";
}

TEST_F(FilesFixture, TemplateCopiesCountTowardsTheNesting) {
  // Each template holds the next one as its child: 70 templates, one level each.
  for (int i = 0; i < 70; ++i)
    Template("T" + std::to_string(i),
             i == 69 ? R"({"object": {"name": "Last"}})"
                     : R"({"object": {"name": "T)" + std::to_string(i) + R"(", "children": [{"template": "T)" +
                           std::to_string(i + 1) + R"("}]}})");
  // T0 leads through T69, 70 levels in all, though no single file nests more than two. T10 leads
  // through the last 60, which fits, so the count has to run across the files and not start again
  // in each.
  Scene("Chain", R"({"objects": [{"template": "T0"}]})");
  Scene("Short", R"({"objects": [{"template": "T10"}]})");  // 60 levels
  Start();
  EXPECT_THAT(LoadError("Chain"), HasSubstr("nest more than 64 levels"));
  EXPECT_EQ(LoadError("Short"), "");
}

TEST_F(FilesFixture, HierarchiesMadeInCodeAreBoundedToo) {
  Start();
  GameObject* top = &GameObject::Create("Top");
  GameObject* bottom = top;
  // Starts at 1 because Top is already the first level; 63 more objects make 64.
  for (int i = 1; i < Transform::kMaxNesting; ++i) {
    GameObject& next = GameObject::Create("N" + std::to_string(i));
    next.transform.SetParent(&bottom->transform, false);
    bottom = &next;
  }
  EXPECT_EQ(Depth(*top), Transform::kMaxNesting);
  GameObject& extra = GameObject::Create("Extra");
  // The bottom object is at level 64, so the new one would be at 65. Code gets the same DataError
  // as a file does.
  EXPECT_THROW(extra.transform.SetParent(&bottom->transform, false), DataError);
  EXPECT_EQ(extra.transform.Parent(), nullptr) << "a refused move changes nothing";

  // A whole subtree counts with its own depth: two levels under the second-deepest object
  // are one too many.
  GameObject& pair = GameObject::Create("Pair");
  GameObject::Create("Kid").transform.SetParent(&pair.transform, false);
  // The parent of the bottom object is at level 63, which would put Pair at 64 and Kid at 65.
  EXPECT_THROW(pair.transform.SetParent(&bottom->transform.Parent()->transform, false), DataError);
  // One level higher it fits exactly: Pair at 63 and Kid at 64.
  EXPECT_NO_THROW(pair.transform.SetParent(&bottom->transform.Parent()->transform.Parent()->transform, false));
}

// --- huge values ---------------------------------------------------------------------------

TEST_F(FilesFixture, SizesAndScalesBeyondTenThousandAreRefusedNamingTheField) {
  // The numbers come at the limit from several sides: 10001 is just above it, -100000 shows that
  // the magnitude counts, and 1e30 and -3e38 still fit in a float, so a check for infinity alone
  // would let them through.
  struct Case {
    const char* object;
    const char* field;
  } cases[] = {
      {R"({"name": "Head", "transform": {"scale": [1e30, 1, 1]}})", R"(component Transform, field "scale")"},
      {R"({"name": "Head", "transform": {"scale": [1, -100000, 1]}})", R"(component Transform, field "scale")"},
      {R"({"name": "Head", "components": [{"type": "BoxCollider", "size": [1, 1, 10001]}]})",
       R"(component BoxCollider, field "size")"},
      {R"({"name": "Head", "components": [{"type": "BoxCollider", "center": [-3e38, 0, 0]}]})",
       R"(component BoxCollider, field "center")"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The index makes a name that the loop after Start() can build again. A scene and a template
    // may share it because they are written to different folders.
    const std::string name = "Huge" + std::to_string(n++);
    Scene(name, R"({"objects": [)" + std::string(c.object) + "]}");
    Template(name, R"({"object": )" + std::string(c.object) + "}");
  }
  // Exactly 10000, with either sign, has to load: the limit itself belongs to the allowed range.
  Scene("Big", R"({"objects": [{"name": "Head", "transform": {"scale": [10000, 1, -10000]},
                                "components": [{"type": "BoxCollider", "size": [10000, 10000, 10000]}]}]})");
  Start();
  for (int i = 0; i < n; ++i) {
    const std::string name = "Huge" + std::to_string(i);
    const std::string message = LoadError(name);
    EXPECT_THAT(message, HasSubstr(name + ".json: object 'Head', " + cases[i].field)) << cases[i].object;
    EXPECT_THAT(message, HasSubstr("beyond the largest size or scale a file may give (10000")) << cases[i].object;
    // The same object as a template has to be refused on spawning as well, not just on a scene
    // load.
    EXPECT_THROW(Instantiate(Prefab::FromTemplate(name)), DataError) << "spawned: " << cases[i].object;
  }
  EXPECT_EQ(LoadError("Big"), "") << "10000 itself is allowed";
}

// --- messages ------------------------------------------------------------------------------

TEST_F(FilesFixture, ReferencesWrittenWithAnAtNameTheFileAndTheField) {
  // Covers plain numbers, a word, nothing after the sign, a method call, and a number too long for
  // a 64-bit integer, which must end in the same message and not in a conversion error.
  for (const char* text : {"@0", "@3", "@x", "@99999999999999999999999", "@", "@1.Ping"}) {
    // One text goes into an object reference, an event list and a prefab field. The first check
    // below stops at the opening quote of the field name, so it doesn't matter which of the three
    // is refused first.
    Scene("At", std::string(R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "buddy": ")") +
                    text + R"(", "onClick": [")" + text + R"("], "spawn": ")" + text + R"("}]}]})");
    Start();
    const std::string message = LoadError("At");
    EXPECT_THAT(message, HasSubstr("At.json: object 'A' (id \"a\"), component Probe, field \"")) << text;
    EXPECT_THAT(message, HasSubstr("is not a reference a file can hold: write \"#id\"")) << text;
    // Passing true includes inactive objects, so a half-built A that was merely switched off would
    // be noticed.
    EXPECT_TRUE(FindObjectsOfType<Probe>(true).empty()) << text;
    engine.reset();
  }
}

TEST_F(FilesFixture, AKeyGivenTwiceIsRefusedWhereverItIs) {
  // The expected place lists the enclosing keys from the outside in, without list positions: in
  // the third case the fault is in the second object, yet the text says just "objects" >
  // "components".
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"objects": [], "objects": []})", R"(duplicate key "objects" in one object at the top level)"},
      {R"({"objects": [{"name": "A", "name": "B"}]})", R"(duplicate key "name" in one object inside "objects")"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Probe", "count": 1, "count": 2}]}]})",
       R"(duplicate key "count" in one object inside "objects" > "components")"},
      {R"({"objects": [{"name": "A", "transform": {"scale": [1, 1, 1], "position": [0, 0, 0], "scale": [2, 2, 2]}}]})",
       R"(duplicate key "scale" in one object inside "objects" > "transform")"},
  };
  Template("Twice", R"({"object": {"name": "T", "components": [{"type": "Probe", "label": "a", "label": "b"}]}})");
  // This scene is well formed itself. Its load has to fail for the template's sake, with both
  // files named in the message.
  Scene("UsesTwice", R"({"objects": [{"template": "Twice"}]})");
  Start();
  for (const Case& c : cases) {
    // Rewrites the same file under a running engine, which works because a scene's text is read
    // again at each load.
    Scene("Dup", c.text);
    const std::string message = LoadError("Dup");
    EXPECT_THAT(message, HasSubstr("Dup.json: ")) << c.text;
    EXPECT_THAT(message, HasSubstr(c.expected)) << c.text;
  }
  const std::string message = LoadError("UsesTwice");
  EXPECT_THAT(message, HasSubstr("UsesTwice.json"));
  EXPECT_THAT(message, HasSubstr("Twice.json: duplicate key \"label\""));

  // project.json too: the layers a level maker typed twice would silently lose one list.
  engine.reset();
  // Replaces the project file from SetUp. The engine reads it while being constructed, so the
  // error comes out of Start() and LoadError can't be used.
  Write(root / "project.json", R"({"layers": ["Default"], "tags": ["Untagged"], "layers": ["Default", "Snake"]})");
  try {
    Start();
    ADD_FAILURE() << "a project file with a key given twice was read";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), HasSubstr("project.json: duplicate key \"layers\""));
  }
}

TEST_F(FilesFixture, AFieldsOwnCheckNamesTheFileTheObjectAndTheField) {
  // Body sits under P and has an id, so the message gives the path 'P/Body' and the id in
  // brackets; the object in "Frozen" has no id and its message leaves that part out. A mass of 0
  // is the boundary value, refused because the rule is greater than 0.
  Scene("Heavy", R"({"objects": [{"name": "P", "children": [{"id": "b", "name": "Body",
                     "components": [{"type": "Rigidbody", "mass": 0}]}]}]})");
  Scene("Frozen", R"({"objects": [{"name": "Body", "components": [{"type": "Rigidbody", "constraints": 1}]}]})");
  Start();
  EXPECT_THAT(LoadError("Heavy"), HasSubstr("Heavy.json: object 'P/Body' (id \"b\"), component Rigidbody, field \"mass\": "
                                            "must be greater than 0"));
  EXPECT_THAT(LoadError("Frozen"), HasSubstr("Frozen.json: object 'Body', component Rigidbody, field \"constraints\""));
}

// --- late errors ---------------------------------------------------------------------------

TEST_F(FilesFixture, ATemplateAFieldNamesIsCheckedWholeAtTheSceneLoad) {
  // Broken inside, well-formed on top: until now this showed only when first spawned.
  Template("Wallet", R"({"object": {"name": "Wallet", "children": [
                          {"name": "Face", "components": [{"type": "Probe", "cont": 1}]}]}})");
  // Reached only through another template's field.
  Template("Spawner", R"({"object": {"name": "Spawner", "components": [{"type": "Probe", "spawn": "template:Wallet"}]}})");
  // Names itself as its own spawn. A check that followed template fields without remembering where
  // it had been would never end.
  Template("Fine", R"({"object": {"name": "Fine", "components": [{"type": "Probe", "spawn": "template:Fine"}]}})");
  Scene("Direct", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "spawn": "template:Wallet"}]}]})");
  // Spawner has no fault of its own; the broken Wallet is two steps away from the scene.
  Scene("Indirect", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "spawn": "template:Spawner"}]}]})");
  Scene("SelfReferring", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "spawn": "template:Fine"}]}]})");
  Start();
  const std::string direct = LoadError("Direct");
  EXPECT_THAT(direct, HasSubstr("Direct.json: object 'A', component Probe, field \"spawn\": in template \"Wallet\": "));
  // The message runs from the outside in: first the scene's object and field, then the template's
  // file with its own object path and the unknown field "cont".
  EXPECT_THAT(direct, HasSubstr("Wallet.json: object 'Wallet/Face', component Probe, field \"cont\": unknown field"));
  const std::string indirect = LoadError("Indirect");
  EXPECT_THAT(indirect, HasSubstr("Indirect.json: object 'A', component Probe, field \"spawn\": in template \"Spawner\""));
  EXPECT_THAT(indirect, HasSubstr("Wallet.json: object 'Wallet/Face'"));
  EXPECT_EQ(LoadError("SelfReferring"), "") << "a template that names itself is checked once";
  // Trial copies of Fine would each add a Probe, and so would leftovers of the two refused scenes,
  // so a count of 1 rules out both.
  EXPECT_TRUE(FindObjectsOfType<Probe>(true).size() == 1u) << "the trial copies are gone: only A is left";
}
