// The frame's picture as data: the rules of the look on plain numbers, and the list the
// engine builds from a small scene, without a window or a pixel.
#include "../ui/UiFixture.h"

#include "platform/render/Render.h"
#include "platform/render/RenderList.h"
#include "platform/core/Time.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

WorldBox Box(Vector3 min, Vector3 max) { return WorldBox{min, max}; }

// The four channels are compared with EXPECT, so a wrong red still lets the other three report.
// EXPECT_FLOAT_EQ allows for rounding of a few units in the last place, which colours computed in
// float need.
void ExpectColor(Color expected, Color actual) {
  EXPECT_FLOAT_EQ(expected.r, actual.r);
  EXPECT_FLOAT_EQ(expected.g, actual.g);
  EXPECT_FLOAT_EQ(expected.b, actual.b);
  EXPECT_FLOAT_EQ(expected.a, actual.a);
}

}  // namespace

TEST(RenderLook, FloorTilesGoOnBigFlatLitSlabsOnly) {
  struct Case {
    const char* name;
    WorldBox box;
    bool lit, water;
    // Expected tile size; 0 means the box gets no tiles.
    float tile;
  };
  // The area limit is strict: 8 x 5.01 = 40.08 gets tiles and 8 x 5 = 40 does not. The 3 high box
  // covers 100 square units like the first stage, so height alone refuses it.
  for (const Case& c : std::vector<Case>{
           {"a 10 x 10 stage 1 high", Box({-5, 0, -5}, {5, 1, 5}), true, false, 2},
           {"just over 40 square units", Box({0, 0, 0}, {8, 0.5f, 5.01f}), true, false, 2},
           {"exactly 40 square units", Box({0, 0, 0}, {8, 0.5f, 5}), true, false, 0},
           {"3 high is a block, not a floor", Box({-5, 0, -5}, {5, 3, 5}), true, false, 0},
           {"unlit", Box({-5, 0, -5}, {5, 1, 5}), false, false, 0},
           {"water keeps its own surface", Box({-5, 0, -5}, {5, 1, 5}), true, true, 0},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.tile, RenderLook::FloorTile(c.box, c.lit, c.water));
  }
}

TEST(RenderLook, AShadowLiesOnTheHighestGroundUnderItsCentreThatIsNotAboveIt) {
  const WorldBox floor = Box({-10, -1, -10}, {10, 0, 10});
  const WorldBox step = Box({-1, 0, -1}, {1, 0.5f, 1});         // under the centre, lower than the object
  const WorldBox roof = Box({-1, 3, -1}, {1, 4, 1});            // above the object: not its ground
  const WorldBox aside = Box({4, 0, 4}, {6, 2.5f, 6});          // higher, but not under the centre
  const WorldBox justAbove = Box({-1, 0, -1}, {1, 2.04f, 1});   // 4 cm above the bottom: still ground
  const WorldBox object = Box({-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f});
  struct Case {
    const char* name;
    std::vector<WorldBox> grounds;
    // Expected y the shadow lies on: the top of the chosen box, or the object's own bottom when no
    // box qualifies.
    float ground;
  };
  // The object's bottom is at y 2 and its centre over (0, 0). Floor and step both lie under it
  // with tops at 0 and 0.5, so the higher wins. The roof's top at 4 is out of reach, while 2.04 is
  // within 2 + 0.05 and is taken although it is above the bottom.
  for (const Case& c : std::vector<Case>{{"floor alone", {floor}, 0},
                                          {"the step over the floor", {floor, step}, 0.5f},
                                          {"a roof above is not ground", {floor, roof}, 0},
                                          {"ground off to the side", {floor, aside}, 0},
                                          {"within the 5 cm slack", {floor, justAbove}, 2.04f},
                                          {"nothing under it: its own bottom", {}, 2}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.ground, RenderLook::ShadowGround(object, c.grounds));
  }
}

TEST(RenderLook, AnOutlineIsAnUnbrokenRingOnTheGroundAroundTheFootprint) {
  struct Case {
    const char* name;
    WorldBox box;
    float width;
    bool ring;
    float radius;  // to the inner edge
  };
  // A 1.2 x 1.6 footprint: its half diagonal is 1, its corners 10 % inside the ring.
  for (const Case& c : std::vector<Case>{{"a wallet", Box({2.4f, 0.5f, -0.8f}, {3.6f, 1.5f, 0.8f}), 0.2f, true, 1.1f},
                                          {"a square one", Box({-1, 0, -1}, {1, 3, 1}), 0.05f, true, 1.1f * std::sqrt(2.0f)},
                                          {"no width", Box({-1, 0, -1}, {1, 3, 1}), 0, false, 0},
                                          {"a negative width", Box({-1, 0, -1}, {1, 3, 1}), -0.3f, false, 0}}) {
    SCOPED_TRACE(c.name);
    RingItem ring;
    // The return value says whether there is a ring at all. A wrong answer ends the whole test,
    // because the checks below would read a ring that was not filled as expected.
    ASSERT_EQ(c.ring, RenderLook::OutlineRing(c.box, c.width, {0.9f, 0.1f, 0.2f, 1}, ring));
    if (!c.ring) continue;
    // The radius is the footprint's half diagonal times 1.1. For the wallet that is sqrt(0.6² +
    // 0.8²) = 1, giving 1.1; for the 2 x 2 square it is sqrt(2), giving about 1.556. The box's
    // height plays no part.
    EXPECT_FLOAT_EQ(ring.radius, c.radius);
    EXPECT_FLOAT_EQ(ring.width, c.width);
    EXPECT_FLOAT_EQ(ring.centre.x, (c.box.min.x + c.box.max.x) / 2);
    EXPECT_FLOAT_EQ(ring.centre.z, (c.box.min.z + c.box.max.z) / 2);
    EXPECT_FLOAT_EQ(ring.centre.y, c.box.min.y + 0.03f) << "on the ground it stands on";
    ExpectColor({0.9f, 0.1f, 0.2f, 1}, ring.color);
  }
}

TEST(RenderLook, AShadowWidensAndFadesAsItsObjectRises) {
  struct Case {
    float height;
    float radius;
    float strength;
  };
  // A 2 x 1 footprint: 2 across x 0.62 on the ground.
  for (const Case& c : std::vector<Case>{{0, 1.24f, 1}, {2, 1.24f * 1.3f, 0.6f}, {10, 1.24f * 2.5f, 0.35f}}) {
    SCOPED_TRACE(c.height);
    // The ground passed below is y 1, so adding the height to 1 makes c.height exactly the gap
    // under the box.
    const WorldBox object = Box({-1, 1 + c.height, 3}, {1, 2 + c.height, 4});
    const ShadowItem s = RenderLook::ShadowOn(object, 1);
    EXPECT_FLOAT_EQ(0, s.centre.x);
    // The shadow sits 0.015 above the ground it is given, whatever the object's height. An outline
    // ring sits at 0.03, so it is above a shadow on the same ground.
    EXPECT_FLOAT_EQ(1.015f, s.centre.y);
    EXPECT_FLOAT_EQ(3.5f, s.centre.z);
    EXPECT_FLOAT_EQ(c.radius, s.radius);
    EXPECT_FLOAT_EQ(c.strength, s.strength);
  }
}

TEST(RenderLook, ColoursOfDisabledButtonsConfettiAndLabelRims) {
  // Each colour channel fits 0.25 + 0.6 x value: 1 gives 0.85, 0 gives 0.25 and 0.5 gives 0.55.
  // Alpha goes from 0.5 to 0.4, so a button that was half transparent stays so and fades further.
  ExpectColor({0.85f, 0.25f, 0.55f, 0.4f}, RenderLook::DisabledTint({1, 0, 0.5f, 0.5f}));
  // Alpha does not count when deciding whether a particle is white, so a fading one still takes
  // the palette. A blue of 0.98 is already a colour of its own.
  EXPECT_TRUE(RenderLook::UsesConfettiPalette({1, 1, 1, 0.2f}));
  EXPECT_FALSE(RenderLook::UsesConfettiPalette({1, 1, 0.98f, 1}));
  // An index past the end wraps round, so callers can pass a particle's running number without
  // knowing the palette's length.
  ExpectColor({1, 0.8f, 0.2f, 1}, RenderLook::ConfettiColour(7));  // the palette's second, again
  ExpectColor({1, 0.33f, 0.4f, 1}, RenderLook::ConfettiColour(0));
  // With true the given colour comes back unchanged; with false it is ignored and the fixed dark,
  // partly transparent rim is used.
  ExpectColor({0.2f, 0.3f, 0.4f, 1}, RenderLook::LabelRim(true, {0.2f, 0.3f, 0.4f, 1}));
  ExpectColor({0.05f, 0.07f, 0.15f, 0.6f}, RenderLook::LabelRim(false, {0.2f, 0.3f, 0.4f, 1}));
}

TEST(RenderLook, ALabelRanksByItsLeadingNumber) {
  // The smallest long long stands for "no number", so such a label compares below every label that
  // has one.
  const long long none = std::numeric_limits<long long>::min();
  struct Case {
    const char* text;
    long long value;
  };
  // Digits count only from the first character on: "16 km" gives 16 and "x2" gives none. A minus
  // is part of the number but a leading plus is not, so "+1024" has no rank, unlike with strtoll,
  // which would accept it.
  for (const Case& c : std::vector<Case>{{"2048", 2048}, {"16 km", 16}, {"-3", -3}, {"x2", none}, {"", none}, {"+2", none}, {"+1024", none}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, RenderLook::LabelValue(c.text));
  }
}

namespace {

/// A camera at (0, 10, -10) looking down at the origin, as the game's stage camera does.
class RenderListTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig(540, 960)};

  void SetUp() override {
    GameObject& cam = GameObject::Create("Camera");
    cam.tag = "MainCamera";
    cam.transform.SetPosition({0, 10, -10});
    // A positive pitch of 45 degrees turns the +z view direction down to (0, -0.71, 0.71), which
    // from (0, 10, -10) passes through the origin. The angles must be in radians.
    cam.transform.SetRotation(Quaternion(glm::radians(Vector3{45, 0, 0})));
    cam.AddComponent<Camera>();
    // Without this the engine runs its frames but does not rebuild the list, and the tests would
    // look at stale data.
    engine.SetRenderListWanted(true);
  }

  // Position is the box's centre: y 0.5 with scale 1 stands on y 0. The renderer is returned so
  // that a test can set its fields or reach its object to add an Outline.
  static MeshRenderer& Mesh(const char* name, Vector3 position, Vector3 scale, const char* mesh = "box") {
    GameObject& go = GameObject::Create(name);
    go.transform.SetPosition(position);
    go.transform.SetLocalScale(scale);
    go.AddComponent<MeshFilter>().mesh = mesh;
    return go.AddComponent<MeshRenderer>();
  }

  // Runs one whole frame per call and returns a reference into the engine's output, not a copy. A
  // test that needs the list after a later frame has to copy it.
  const RenderList& Frame() { return engine.Frame(1.0f / 60).render; }
};

}  // namespace

TEST_F(RenderListTest, MeshesCarryTheirTilesShadowsAndOrder) {
  Mesh("Stage", {0, -0.5f, 0}, {20, 1, 20});
  Mesh("Crate", {0, 0.5f, 4}, {1, 1, 1});
  MeshRenderer& floater = Mesh("Floater", {0, 2.5f, 0}, {1, 1, 1});
  floater.blobShadow = true;
  const RenderList& list = Frame();
  ASSERT_EQ(list.opaque.size(), 3u);
  // Front to back along the view: the floater (nearest the camera's line), then ...
  std::vector<float> distances;
  for (const DrawItem& item : list.opaque) distances.push_back(item.distance);
  EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
  int tiled = 0;
  for (const DrawItem& item : list.opaque) {
    EXPECT_EQ(item.meshName, "box");
    // Adds 1 for each item whose tile is 2. Only the stage has an area over 40 square units; the
    // crate and the floater cover 1 each.
    tiled += item.tile == 2;
  }
  EXPECT_EQ(tiled, 1) << "only the stage is a floor";
  // All three are axis-aligned boxes: each one's top can hide what is under it.
  EXPECT_EQ(list.occluders.size(), 3u);
  ASSERT_EQ(list.shadows.size(), 1u);
  EXPECT_FLOAT_EQ(list.shadows[0].centre.y, 0.015f) << "on the stage's top, not under it";
  // The floater's bottom is at 2.5 - 0.5 = 2 and the stage's top at 0, so the height is 2 and the
  // strength 0.6.
  EXPECT_FLOAT_EQ(list.shadows[0].strength, 1 - 2.0f / 5);
  EXPECT_TRUE(list.view.fromCamera);
  EXPECT_EQ(list.view.width, 540);
  EXPECT_EQ(list.view.height, 960);
}

TEST_F(RenderListTest, AMaterialTheTableLacksIsMagentaAndAnOutlineTravelsAsValues) {
  MeshRenderer& odd = Mesh("Odd", {0, 0.5f, 0}, {1, 1, 1});
  odd.materials = {"NoSuchMaterial"};
  Outline& outline = odd.gameObject.AddComponent<Outline>();
  outline.color = {0.1f, 0.2f, 0.3f, 1};
  // The negative width is cut to 0 in the list, yet the item stays marked as outlined and keeps
  // its colour.
  outline.width = -1;
  const RenderList& list = Frame();
  ASSERT_EQ(list.opaque.size(), 1u);
  ExpectColor({1, 0, 1, 1}, list.opaque[0].color);
  EXPECT_FALSE(list.opaque[0].lit);
  EXPECT_TRUE(list.opaque[0].outlined);
  ExpectColor({0.1f, 0.2f, 0.3f, 1}, list.opaque[0].outlineColor);
  EXPECT_FLOAT_EQ(list.opaque[0].outlineWidth, 0) << "a negative width draws no hull";
  EXPECT_TRUE(list.rings.empty()) << "nor a ring";
}

TEST_F(RenderListTest, AnOutlinedMeshIsRingedOnceAndAPlainOneNot) {
  MeshRenderer& danger = Mesh("Danger", {1, 0.5f, 2}, {2, 1, 2});
  Outline& outline = danger.gameObject.AddComponent<Outline>();
  outline.color = {1, 0.3f, 0.25f, 1};
  outline.width = 0.18f;
  Mesh("Plain", {-2, 0.5f, 2}, {1, 1, 1});
  Outline& off = Mesh("Calm", {-4, 0.5f, 2}, {1, 1, 1}).gameObject.AddComponent<Outline>();
  // A disabled Outline counts as none, so of the three meshes only the first gets a ring.
  off.SetEnabled(false);
  const RenderList& list = Frame();
  ASSERT_EQ(list.rings.size(), 1u);
  EXPECT_FLOAT_EQ(list.rings[0].centre.x, 1);
  EXPECT_FLOAT_EQ(list.rings[0].centre.z, 2);
  EXPECT_FLOAT_EQ(list.rings[0].centre.y, 0.03f);
  EXPECT_FLOAT_EQ(list.rings[0].radius, std::sqrt(2.0f) * 1.1f);
  EXPECT_FLOAT_EQ(list.rings[0].width, 0.18f);
  ExpectColor({1, 0.3f, 0.25f, 1}, list.rings[0].color);
}

TEST_F(RenderListTest, WhatIsBehindTheCameraOrUnknownIsLeftOut) {
  // Seen from the camera this lies at (0, 0, -20), against the view direction. The teapot below
  // sits in the middle of the view, so only its unknown mesh name can keep it out.
  Mesh("Behind", {0, 10, -30}, {1, 1, 1});
  Mesh("Nameless", {0, 0, 0}, {1, 1, 1}, "teapot");
  const RenderList& list = Frame();
  EXPECT_TRUE(list.opaque.empty());
  EXPECT_TRUE(list.transparent.empty());
}

TEST_F(RenderListTest, ADisabledButtonIsTintedAndAWorldLabelGetsItsRimAndRank) {
  GameObject& canvas = GameObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& key = GameObject::Create("Key");
  key.transform.SetParent(&canvas.transform, false);
  key.AddComponent<RectTransform>().sizeDelta = {300, 120};
  Image& image = key.AddComponent<Image>();
  image.color = {0.2f, 0.6f, 1, 1};
  key.AddComponent<Button>().interactable = false;

  // This object has no Canvas above it, so its text goes to the list's labels and not to its
  // canvas items.
  GameObject& digit = GameObject::Create("Digit");
  digit.transform.SetPosition({0, 1, 0});
  Text& text = digit.AddComponent<Text>();
  text.text = "64";
  text.fontSize = 80;

  const RenderList& list = Frame();
  // The lip first (the tinted colour darkened), then the face in the tinted colour.
  ASSERT_GE(list.canvas.size(), 2u);
  // The component's colour is read after the frame, so this also checks that the tint went only
  // into the list. Had it been written back to the image, the expected colour here would be tinted
  // twice.
  const Color tinted = RenderLook::DisabledTint(image.color);
  EXPECT_FALSE(list.canvas[1].isText);
  ExpectColor(tinted, list.canvas[1].quad.color);
  // The lip is the face at 0.68 of its red, green and blue; alpha stays the same.
  ExpectColor({tinted.r * 0.68f, tinted.g * 0.68f, tinted.b * 0.68f, tinted.a}, list.canvas[0].quad.color);

  ASSERT_EQ(list.labels.size(), 1u);
  EXPECT_EQ(list.labels[0].text, "64");
  EXPECT_EQ(list.labels[0].value, 64);
  ExpectColor({0.05f, 0.07f, 0.15f, 0.6f}, list.labels[0].rim);
}

TEST_F(RenderListTest, WhiteConfettiTakeThePaletteAndColouredOnesKeepTheirs) {
  GameObject& canvas = GameObject::Create("Canvas");
  canvas.AddComponent<Canvas>();
  for (Color start : {Color{1, 1, 1, 1}, Color{0.2f, 0.9f, 0.3f, 1}}) {
    GameObject& go = GameObject::Create("Confetti");
    go.transform.SetParent(&canvas.transform, false);
    go.AddComponent<RectTransform>();
    ParticleSystem& ps = go.AddComponent<ParticleSystem>();
    ps.screenSpace = true;
    ps.startColor = start;
    ps.burstCount = 8;
    // Far longer than the one frame of 1/60 s, so no particle has died when the quads are counted.
    ps.startLifetime = 10;
    ps.Play();
  }
  const RenderList& list = Frame();
  ASSERT_EQ(list.canvas.size(), 16u);
  EXPECT_TRUE(list.particles.empty()) << "confetti are canvas quads, not world particles";
  // The white system was created first and its quads come first, 0 to 7. The palette index is the
  // particle's place in the burst.
  for (int i = 0; i < 8; ++i) ExpectColor(RenderLook::ConfettiColour(i), list.canvas[static_cast<std::size_t>(i)].quad.color);
  for (int i = 8; i < 16; ++i) {
    const Color c = list.canvas[static_cast<std::size_t>(i)].quad.color;
    EXPECT_FLOAT_EQ(c.g, 0.9f);
    EXPECT_FLOAT_EQ(c.b, 0.3f);
  }
}

TEST_F(RenderListTest, TheListIsPlainDataThatOutlivesItsObjects) {
  MeshRenderer& crate = Mesh("Crate", {0, 0.5f, 0}, {1, 1, 1});
  GameObject& line = GameObject::Create("Line");
  line.AddComponent<LineRenderer>().positions = {{0, 0, 0}, {1, 0, 1}};
  // Taken by value on purpose: the objects are destroyed and another frame is run before the
  // checks, so the names and line points must belong to the copy.
  RenderList copy = Frame();
  Destroy(crate.gameObject);
  Destroy(line);
  engine.Frame(1.0f / 60);
  ASSERT_EQ(copy.opaque.size(), 1u);
  EXPECT_EQ(copy.opaque[0].meshName, "box");
  ASSERT_EQ(copy.lines.size(), 1u);
  EXPECT_EQ(copy.lines[0].positions.back(), (Vector3{1, 0, 1}));
}

TEST_F(RenderListTest, ANewSceneWithoutACameraIsNotPresentedAndHeadlessFramesBuildNoList) {
  Mesh("Crate", {0, 0.5f, 0}, {1, 1, 1});
  EXPECT_TRUE(engine.Frame(1.0f / 60).present);
  Destroy(*GameObject::Find("Camera"));
  const FrameOutput& out = engine.Frame(1.0f / 60);
  // Checked before the next call to Frame, because out refers to the engine's output.
  EXPECT_FALSE(out.present) << "no camera after the frame: keep the last picture";
  EXPECT_FALSE(out.render.view.fromCamera);
  engine.SetRenderListWanted(false);
  Mesh("Another", {1, 0.5f, 0}, {1, 1, 1});
  const FrameOutput& headless = engine.Frame(1.0f / 60);
  // With no list wanted, a missing camera no longer holds the frame back.
  EXPECT_TRUE(headless.present);
  // A rebuilt list would hold two meshes, Crate and Another.
  EXPECT_EQ(headless.render.opaque.size(), 1u) << "the list is the last one built";
}

TEST_F(RenderListTest, TheWorldIsLeftOutOfTheCamerasReservedTopStripUnlessItIsToBeDrawnThere) {
  struct Case {
    const char* name;
    float reserved;
    bool drawThere;
    float worldTop;
  };
  // The screen is 540 x 960; a strip takes at most half of it.
  for (const Case& c : std::vector<Case>{{"nothing reserved", 0, false, 0},
                                          {"a HUD band", 191, false, 191},
                                          {"more than half", 700, false, 480},
                                          {"the HUD hidden: drawn there", 191, true, 0}}) {
    SCOPED_TRACE(c.name);
    Camera& camera = *GameObject::Find("Camera")->GetComponent<Camera>();
    // The same camera serves all cases, so both fields are set each time round; otherwise a case
    // would inherit the previous one's values.
    camera.reservedTop = c.reserved;
    camera.drawReservedTop = c.drawThere;
    const RenderList& list = Frame();
    // The strip is the smaller of the reserved height and 960 / 2 = 480: 191 stays 191 and 700
    // becomes 480. Drawing there sets it to 0 whatever is reserved.
    EXPECT_FLOAT_EQ(list.view.worldTop, c.worldTop);
  }
}
