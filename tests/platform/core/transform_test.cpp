// Transforms: world and local placement under rotated and scaled parents, re-parenting
// with and without keeping the world placement, axes, look-at and Euler angles in 0..360.
#include "CoreFixture.h"

#include "platform/base/Math.h"
#include "platform/core/Scene.h"

namespace {

// Compares axis by axis, so a failure shows which component is off, while the label tells which
// check it was.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(Quaternion a, Quaternion b, const char* what) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and abs()
  // makes q and -q equal. The tolerance is looser than it looks: 0.9999 is a half angle of about
  // 0.8 degrees, so rotations up to about 1.6 degrees apart pass.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << what;
}

}  // namespace

TEST_F(CoreTest, ChildPlacementComposesWithARotatedScaledParent) {
  GameObject& parent = GameObject::Create("P");
  parent.transform.SetPosition({10, 0, 0});
  parent.transform.SetRotation(Math::Euler({0, 90, 0}));  // forward turns to +x
  parent.transform.SetLocalScale({2, 2, 2});
  GameObject& child = GameObject::Create("C");
  // Passing false keeps the child's local values, so its rotation and scale stay at identity and
  // everything read below comes from the parent.
  child.transform.SetParent(&parent.transform, false);
  child.transform.SetLocalPosition({0, 0, 1});

  // Local {0, 0, 1} is scaled to {0, 0, 2}, turned by the yaw to {2, 0, 0}, then moved by {10, 0,
  // 0} to give {12, 0, 0}.
  ExpectNear(child.transform.Position(), {12, 0, 0}, "one local unit forward, scaled by 2, turned to +x");
  ExpectNear(child.transform.Forward(), {1, 0, 0}, "forward");
  ExpectNear(child.transform.Right(), {0, 0, -1}, "right");
  ExpectNear(child.transform.Up(), {0, 1, 0}, "up");
  ExpectNear(child.transform.LossyScale(), {2, 2, 2}, "lossy scale");

  child.transform.SetPosition({10, 4, 0});
  // The world offset from the parent is {0, 4, 0}. The yaw leaves y alone and the scale of 2
  // halves it, hence {0, 2, 0}.
  ExpectNear(child.transform.LocalPosition(), {0, 2, 0}, "world to local divides by the parent scale");
  ExpectNear(parent.transform.InverseTransformPoint(parent.transform.TransformPoint({1, 2, 3})), {1, 2, 3},
             "point round trip");
}

struct ReparentCase {
  const char* what;
  bool keepWorld;
  Vector3 expectWorld;
  Vector3 expectLocal;
};

class ReparentTest : public CoreTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(ReparentTest, SetParentKeepsWorldOrLocalPlacement) {
  const ReparentCase& c = GetParam();
  GameObject& parent = GameObject::Create("P");
  parent.transform.SetPosition({5, 0, 0});
  parent.transform.SetRotation(Math::Euler({0, 180, 0}));
  // Only x is scaled, so a mistake in the order of rotation and scale, or a scale applied to the
  // wrong axis, shows in the expected positions.
  parent.transform.SetLocalScale({2, 1, 1});
  GameObject& child = GameObject::Create("C");
  child.transform.SetPosition({7, 1, 0});
  child.transform.SetRotation(Math::Euler({0, 30, 0}));

  child.transform.SetParent(&parent.transform, c.keepWorld);
  ExpectNear(child.transform.Position(), c.expectWorld, c.what);
  ExpectNear(child.transform.LocalPosition(), c.expectLocal, c.what);
  if (c.keepWorld) {
    ExpectSameRotation(child.transform.Rotation(), Math::Euler({0, 30, 0}), c.what);
    // The parent contributes 2 on x, so the child's local scale must have become {0.5, 1, 1} for
    // the product to stay at one.
    ExpectNear(child.transform.LossyScale(), {1, 1, 1}, c.what);
  } else {
    // The local yaw of 30 is kept and the parent's 180 is added to it.
    ExpectSameRotation(child.transform.Rotation(), Math::Euler({0, 210, 0}), c.what);
  }
  EXPECT_EQ(&parent.transform.GetChild(0), &child.transform);
}

// Keeping world: the offset {2, 1, 0} turned back by 180 degrees is {-2, 1, 0}, and dividing x by
// 2 gives local {-1, 1, 0}. Keeping local: {7, 1, 0} scales to {14, 1, 0}, turns to {-14, 1, 0},
// and adding the parent's {5, 0, 0} gives {-9, 1, 0}.
INSTANTIATE_TEST_SUITE_P(Modes, ReparentTest,
                         ::testing::Values(ReparentCase{"keep world", true, {7, 1, 0}, {-1, 1, 0}},
                                           ReparentCase{"keep local", false, {-9, 1, 0}, {7, 1, 0}}));

TEST_F(CoreTest, HierarchyKeepsSiblingOrderAndRefusesCycles) {
  GameObject& root = GameObject::Create("Root");
  GameObject& a = GameObject::Create("A");
  GameObject& b = GameObject::Create("B");
  a.transform.SetParent(&root.transform);
  b.transform.SetParent(&root.transform);
  EXPECT_EQ(root.transform.Find("B"), &b.transform);
  // Moving B to the front shifts A from index 0 to 1; no sibling is replaced.
  b.transform.SetSiblingIndex(0);
  EXPECT_EQ(&root.transform.GetChild(0), &b.transform);
  EXPECT_EQ(a.transform.GetSiblingIndex(), 1);
  // A is already a child of Root, so this would close a loop, and any walk up the parents would
  // never end.
  EXPECT_THROW(root.transform.SetParent(&a.transform), std::invalid_argument);
  // Two children occupy indices 0 and 1, so 2 is the first index out of range.
  EXPECT_THROW(root.transform.GetChild(2), std::out_of_range);
  a.transform.SetParent(nullptr);
  EXPECT_EQ(root.transform.ChildCount(), 1);
  EXPECT_EQ(&b.transform.Root(), &root.transform);
}

TEST_F(CoreTest, ReparentingUnderAnotherScenesObjectMovesIt) {
  GameObject& here = GameObject::Create("Here");
  Scene& first = here.GetScene();
  GameObject& kept = GameObject::Create("Kept");
  DontDestroyOnLoad(kept);
  // Keeping an object moves it into a scene of its own kind. If both objects shared a scene, the
  // checks below would pass without anything having moved.
  ASSERT_NE(&kept.GetScene(), &first);
  GameObject& grandChild = GameObject::Create("GrandChild");
  grandChild.transform.SetParent(&here.transform);
  here.transform.SetParent(&kept.transform);
  EXPECT_EQ(&here.GetScene(), &kept.GetScene());
  EXPECT_EQ(&grandChild.GetScene(), &kept.GetScene()) << "children move along";
  // GrandChild stopped being a root when it was parented, and Kept and Here have both moved away,
  // so nothing may remain listed in the old scene.
  EXPECT_TRUE(first.RootObjects().empty());
}

TEST_F(CoreTest, SetForwardAndLookAtTurnTheForwardAxis) {
  Transform& t = GameObject::Create("T").transform;
  t.SetPosition({1, 0, 1});
  // The direction is {0, 0, -6}, exactly opposite to the unturned forward axis. Two opposite
  // directions alone do not determine a turning axis, so world up has to settle it.
  t.LookAt(Vector3{1, 0, -5});
  ExpectNear(t.Forward(), {0, 0, -1}, "look at a point behind");
  ExpectNear(t.Up(), {0, 1, 0}, "world up stays up");
  t.SetForward({3, 0, 0});
  ExpectNear(t.Forward(), {1, 0, 0}, "set forward normalises");
  // A zero vector has no direction and cannot be normalised, so the earlier forward axis must
  // remain.
  t.SetForward({0, 0, 0});
  ExpectNear(t.Forward(), {1, 0, 0}, "a zero direction changes nothing");
  // This direction is parallel to world up, so a cross product of the two is zero and cannot
  // supply the right axis.
  t.SetForward({0, 1, 0});
  ExpectNear(t.Forward(), {0, 1, 0}, "straight up still works");
}

class EulerTest : public ::testing::TestWithParam<Vector3> {};

TEST_P(EulerTest, RoundTripsInZeroTo360) {
  const Vector3 in = GetParam();
  const Quaternion q = Math::Euler(in);
  const Vector3 out = Math::EulerAngles(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(out[i], 0.0f);
    // The range is half open: a full turn has to be read back as 0, not as 360.
    EXPECT_LT(out[i], 360.0f);
  }
  ExpectSameRotation(Math::Euler(out), q, "the angles read back make the same rotation");
  // Where the pitch is inside (-90, 90) the angles are the canonical ones and come back
  // themselves (mod 360); at the poles only the rotation is unique.
  if (std::cos(glm::radians(in.x)) > 1e-3f) {
    for (int i = 0; i < 3; ++i) {
      // The double fmod brings negative input into range: -90 stays -90, plus 360 is 270, and the
      // outer fmod leaves 270. An input of 0 becomes 360 and then 0 again.
      float expected = std::fmod(std::fmod(in[i], 360.0f) + 360.0f, 360.0f);
      float diff = std::abs(out[i] - expected);
      // Measures the shorter way round the circle, so 359.995 against 0 counts as 0.005 and not as
      // 359.995.
      EXPECT_LT(std::min(diff, 360.0f - diff), 0.01f) << "axis " << i;
    }
  }
}

// The values near the pole fall on both sides of the cosine limit: cos(89.5) is about 0.0087, so
// each angle is compared, while cos(89.99) is about 0.00017, so only the rotation is.
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest,
                         ::testing::Values(Vector3{0, 0, 0}, Vector3{0, 90, 0}, Vector3{0, -90, 0}, Vector3{0, 270, 0},
                                           Vector3{30, 45, 60}, Vector3{-30, 200, 10}, Vector3{89.5f, 10, 0},
                                           Vector3{89.99f, 40, 20}, Vector3{90, 40, 0}, Vector3{-90, 0, 30},
                                           Vector3{10, 359.9f, 0}, Vector3{0, 0, 180}));

TEST(EulerConvention, YawTurnsForwardToTheRightAndZComesFirst) {
  ExpectNear(Math::Euler({0, 90, 0}) * Vector3{0, 0, 1}, {1, 0, 0}, "yaw 90");
  ExpectNear(Math::Euler({90, 0, 0}) * Vector3{0, 0, 1}, {0, -1, 0}, "pitch 90 looks down");
  // Z first, then X, then Y: the yaw is the outermost factor.
  Quaternion composed = Math::Euler({0, 90, 0}) * Math::Euler({0, 0, 90});
  // The rightmost quaternion acts on a vector first, so the roll is applied before the yaw.
  ExpectSameRotation(Math::Euler({0, 90, 90}), composed, "yaw applied after roll");
  ExpectSameRotation(Math::Euler({20, 0, 0}) * Math::Euler({0, 0, 30}), Math::Euler({20, 0, 30}), "pitch after roll");
}

namespace {

// World placement walked up the chain from the local values, as nothing were kept.
Matrix4 FreshMatrix(const Transform& t) {
  // Read from the right: scale, then rotate, then translate, so an object's own scale does not
  // stretch its own position.
  const Matrix4 local = glm::translate(Matrix4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                        glm::scale(Matrix4(1.0f), t.LocalScale());
  // The parent's matrix goes on the left because it acts last; the recursion ends at an object
  // without a parent.
  return t.Parent() ? FreshMatrix(*t.Parent()) * local : local;
}
Quaternion FreshRotation(const Transform& t) {
  // Normalises at every level, not once at the end. The test compares exact values, so the place
  // of this rounding step matters.
  return t.Parent() ? glm::normalize(FreshRotation(*t.Parent()) * t.LocalRotation()) : t.LocalRotation();
}
// Multiplies axis by axis and ignores rotation, so under a turned parent with uneven scale this is
// not the full shape that the matrix describes.
Vector3 FreshScale(const Transform& t) { return t.Parent() ? FreshScale(*t.Parent()) * t.LocalScale() : t.LocalScale(); }
Vector3 FreshPosition(const Transform& t) {
  // The fourth component of 1 makes the parent's translation count; with 0 only its rotation and
  // scale would.
  return t.Parent() ? Vector3(FreshMatrix(*t.Parent()) * Vector4(t.LocalPosition(), 1.0f)) : t.LocalPosition();
}

// The change is a plain function pointer, so the lambdas in the list below cannot capture anything
// and work only on the three transforms passed in.
struct ChangeAbove {
  const char* what;
  void (*change)(Transform& root, Transform& middle, Transform& other);
};

class KeptPlacementTest : public CoreTest, public ::testing::WithParamInterface<ChangeAbove> {};

}  // namespace

// Every world value is read once (so that it is kept), then something above it changes:
// what is read next must be exactly what a walk up the chain gives, to the last bit.
TEST_P(KeptPlacementTest, WorldValuesFollowEveryChangeAbove) {
  GameObject& root = GameObject::Create("Root");
  GameObject& middle = GameObject::Create("Middle");
  GameObject& leaf = GameObject::Create("Leaf");
  GameObject& other = GameObject::Create("Other");
  root.transform.SetPosition({1, 2, 3});
  root.transform.SetRotation(Math::Euler({0, 30, 0}));
  // Uneven scale above rotated children skews the world matrix, so matrix and lossy scale cannot
  // stand in for each other and are checked separately.
  root.transform.SetLocalScale({2, 1, 3});
  middle.transform.SetParent(&root.transform, false);
  middle.transform.SetLocalPosition({0.5f, 0, -1});
  middle.transform.SetLocalRotation(Math::Euler({10, 0, 20}));
  leaf.transform.SetParent(&middle.transform, false);
  leaf.transform.SetLocalPosition({0, 1, 2});
  other.transform.SetPosition({-4, 0, 7});
  other.transform.SetRotation(Math::Euler({0, 200, 0}));
  other.transform.SetLocalScale({0.5f, 0.5f, 0.5f});

  Transform& t = leaf.transform;
  auto readAll = [&] {
    (void)t.Position();
    (void)t.Rotation();
    (void)t.LossyScale();
    (void)t.LocalToWorldMatrix();
    (void)t.WorldToLocalMatrix();
  };
  // Without this read nothing would have been kept before the change, and a stale value could not
  // show up.
  readAll();
  // Only transforms other than the leaf are written, so the leaf has to learn of the change
  // through its ancestors.
  GetParam().change(root.transform, middle.transform, other.transform);
  const Matrix4 fresh = FreshMatrix(t);
  // The comparison is exact, so the Fresh helpers must do the same operations in the same order as
  // Transform. Rearranging either side can fail here through rounding alone.
  EXPECT_EQ(t.LocalToWorldMatrix(), fresh) << GetParam().what;
  EXPECT_EQ(t.WorldToLocalMatrix(), glm::inverse(fresh)) << GetParam().what;
  EXPECT_EQ(t.Position(), FreshPosition(t)) << GetParam().what;
  EXPECT_EQ(t.Rotation(), FreshRotation(t)) << GetParam().what;
  EXPECT_EQ(t.LossyScale(), FreshScale(t)) << GetParam().what;
  // A world write below the change lands where asked, measured through the fresh walk.
  t.SetPosition({9, 8, 7});
  // The tolerance is wider here because the position passes through an inverse into local space
  // and back up the chain, adding rounding at each step.
  ExpectNear(FreshPosition(t), {9, 8, 7}, GetParam().what, 1e-3f);
}

// The name function at the end yields Case0 to Case6, since GoogleTest does not accept the spaces
// and commas of the descriptions in test names; a new entry in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(
    Changes, KeptPlacementTest,
    ::testing::Values(
        ChangeAbove{"the root moves", [](Transform& r, Transform&, Transform&) { r.SetPosition({-6, 1, 0}); }},
        ChangeAbove{"the root turns", [](Transform& r, Transform&, Transform&) { r.Rotate({0, 45, 0}); }},
        ChangeAbove{"the root scales", [](Transform& r, Transform&, Transform&) { r.SetLocalScale({1, 4, 1}); }},
        ChangeAbove{"the middle turns by Euler angles",
                    [](Transform&, Transform& m, Transform&) { m.SetLocalEulerAngles({0, 0, 90}); }},
        ChangeAbove{"the middle moves under another parent, keeping its world placement",
                    [](Transform&, Transform& m, Transform& o) { m.SetParent(&o, true); }},
        ChangeAbove{"the middle moves under another parent, keeping its local placement",
                    [](Transform&, Transform& m, Transform& o) { m.SetParent(&o, false); }},
        ChangeAbove{"the middle leaves for the top level", [](Transform&, Transform& m, Transform&) {
                      // Local values are kept, so the leaf must lose all of the root's placement,
                      // and the walk up now ends at the middle.
                      m.SetParent(nullptr, false);
                    }}),
    [](const ::testing::TestParamInfo<ChangeAbove>& info) { return "Case" + std::to_string(info.index); });
