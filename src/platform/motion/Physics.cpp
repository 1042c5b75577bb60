// Box colliders, rigid bodies and the physics world's step: body moves, then overlap
// detection for what moved, then the enter events for pairs that began to overlap, in
// creation order. Every collider sits in a uniform grid by a "fat" box a little larger than
// its own; the pairs whose fat boxes overlap are kept per collider. A collider that moves
// within its fat box (most moves are small) only tests its kept pairs; one that leaves it
// gets a new fat box and asks the grid for its pairs again.
#include "platform/motion/Physics.h"

#include "platform/base/Assert.h"
#include "platform/base/Compat.h"
#include "platform/base/Context.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// [SECTION] Oriented boxes ------------------------------------------------------------------

namespace {

// What a moved box writes every step comes first, the axes only pair tests read last.
struct WorldBox {
  Vector3 center{0, 0, 0};
  Vector3 reach{0, 0, 0};  // half the enclosing axis-aligned box
  Vector3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes
  Vector3 half{0.5f, 0.5f, 0.5f};
  Vector3 Min() const { return center - reach; }
  Vector3 Max() const { return center + reach; }
};

Vector3 ReachOf(const WorldBox& box) {
  Vector3 reach{0, 0, 0};
  for (int i = 0; i < 3; ++i) reach += glm::abs(box.axis[i]) * box.half[i];
  return reach;
}

void FinishBounds(WorldBox& box) {
  const Vector3 reach = ReachOf(box);
  box.reach = reach;
}

// The separating-axis test over the 15 candidate axes. The small inflation of the
// absolute rotation terms keeps near-parallel edge pairs from producing a zero cross axis
// that would "separate" overlapping boxes; touching boxes count as overlapping.
bool ObbOverlap(const WorldBox& a, const WorldBox& b) {
  constexpr float kParallel = 1e-6f;
  float r[3][3];
  float absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      absR[i][j] = std::fabs(r[i][j]) + kParallel;
    }
  const Vector3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  const Vector3& ea = a.half;
  const Vector3& eb = b.half;
  // Rounding of rotated boxes that exactly touch must not turn a contact into a miss.
  auto separated = [](float dist, float reach) { return std::fabs(dist) > reach * (1 + 1e-5f) + 1e-6f; };

  for (int i = 0; i < 3; ++i) {
    float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
    if (separated(t[i], ea[i] + rb)) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
    float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (separated(dist, ra + eb[j])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
      float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
      float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (separated(dist, ra + rb)) return false;
    }
  }
  return true;
}

bool AabbOverlap(const WorldBox& a, const WorldBox& b) {
  const Vector3 aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
  return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
         bMin.z <= aMax.z;
}

// What a box's axes, half extents and reach were computed from: a collider that only
// moves keeps them, and its box costs the centre alone.
struct BoxShape {
  bool known = false;
  // A top-level box that only moves is the commonest case by far: the turn, scale and
  // centre its columns matched last time, bit for bit, and the parts of the centre they
  // give. The same bits give the same columns and parts, so only the position is added.
  bool remembered = false;
  Vector3 size{0, 0, 0};
  Quaternion turn{1, 0, 0, 0};
  Vector3 scale{0, 0, 0};
  Vector3 local{0, 0, 0};
  Vector3 turnedXY{0, 0, 0};
  Vector3 turnedZ{0, 0, 0};
};

// The first three columns of the matrix the box's axes and reach came from.
using BoxColumns = Vector3[3];

std::uint32_t BitsApart(float a, float b) { return compat::BitCast<std::uint32_t>(a) ^ compat::BitCast<std::uint32_t>(b); }
bool SameBits(const Vector3& a, const Vector3& b) {
  return (BitsApart(a.x, b.x) | BitsApart(a.y, b.y) | BitsApart(a.z, b.z)) == 0;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
  return (BitsApart(a.x, b.x) | BitsApart(a.y, b.y) | BitsApart(a.z, b.z) | BitsApart(a.w, b.w)) == 0;
}

WorldBox BoxOf(const BoxCollider& collider) {
  const Matrix4 m = collider.transform.LocalToWorldMatrix();
  WorldBox box;
  box.center = Vector3(m * Vector4(collider.center, 1));
  for (int i = 0; i < 3; ++i) {
    Vector3 column(m[i]);
    // Scaled down first: the squares of a huge scale's terms would overflow a float.
    const float largest = std::max({std::fabs(column.x), std::fabs(column.y), std::fabs(column.z)});
    const float length = largest > 0 && std::isfinite(largest) ? largest * glm::length(column / largest) : largest;
    box.axis[i] = length > 1e-12f ? column / length : Vector3(i == 0, i == 1, i == 2);
    box.half[i] = std::fabs(collider.size[i]) * 0.5f * length;
  }
  FinishBounds(box);
  return box;
}

// BoxOf into `box`, reusing the axes, half extents and reach of the last box when the
// matrix's turn and scale and the collider's size are as they were: the same numbers.
void UpdateBox(const BoxCollider& collider, WorldBox& box, BoxShape& shape, BoxColumns& column) {
  const Transform& t = collider.transform;
  const Vector3 size = collider.size;
  // A top-level transform's matrix holds its turn times its scale in the first three
  // columns and its position in the last: the identity's zeros the full product adds can
  // change no more than the sign of a zero, which no box test can tell. So a moved box
  // whose turn and scale stay needs neither the product nor the transform's kept matrix.
  if (shape.known && shape.size == size && !t.Parent()) {
    const Vector3 p = t.LocalPosition(), s = t.LocalScale(), c = collider.center;
    const Quaternion q = t.LocalRotation();
    // A finite sum has no infinite or NaN term (a sum that overflows only takes the long way).
    if (shape.remembered && std::isfinite(p.x + p.y + p.z) && SameBits(q, shape.turn) && SameBits(s, shape.scale) &&
        SameBits(c, shape.local)) {
      box.center = shape.turnedXY + (shape.turnedZ + p);
      return;
    }
    auto finite = [](std::initializer_list<float> values) {
      return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    };
    if (finite({p.x, p.y, p.z, s.x, s.y, s.z, c.x, c.y, c.z, q.x, q.y, q.z, q.w})) {
      const glm::mat3 r = glm::mat3_cast(q);
      const Vector3 c0 = r[0] * s.x, c1 = r[1] * s.y, c2 = r[2] * s.z;
      if (column[0] == c0 && column[1] == c1 && column[2] == c2) {
        // In the order of the matrix's product with (c, 1).
        shape.remembered = true;
        shape.turn = q;
        shape.scale = s;
        shape.local = c;
        shape.turnedXY = c0 * c.x + c1 * c.y;
        shape.turnedZ = c2 * c.z;
        box.center = shape.turnedXY + (shape.turnedZ + p);
        return;
      }
    }
  }
  const Matrix4 m = t.LocalToWorldMatrix();
  if (shape.known && shape.size == size && column[0] == Vector3(m[0]) && column[1] == Vector3(m[1]) &&
      column[2] == Vector3(m[2])) {
    box.center = Vector3(m * Vector4(collider.center, 1));
    return;
  }
  box = BoxOf(collider);
  for (int i = 0; i < 3; ++i) column[i] = Vector3(m[i]);
  shape.size = size;
  shape.known = true;
  shape.remembered = false;
}

}  // namespace

bool Physics::BoxesOverlap(Vector3 centerA, Vector3 halfA, const Quaternion& rotA, Vector3 centerB, Vector3 halfB,
                           const Quaternion& rotB) {
  WorldBox a, b;
  const glm::mat3 ma = glm::mat3_cast(glm::normalize(rotA));
  const glm::mat3 mb = glm::mat3_cast(glm::normalize(rotB));
  a.center = centerA;
  b.center = centerB;
  a.half = glm::abs(halfA);
  b.half = glm::abs(halfB);
  for (int i = 0; i < 3; ++i) {
    a.axis[i] = ma[i];
    b.axis[i] = mb[i];
  }
  return ObbOverlap(a, b);
}

// [SECTION] Components ------------------------------------------------------------------------

Rigidbody* BoxCollider::AttachedRigidbody() const { return gameObject.GetComponentInParent<Rigidbody>(); }

void BoxCollider::Fields(FieldVisitor& v) {
  v("center", center);
  v("size", size);
  v("isTrigger", isTrigger);
  CheckExtent(v, "center", center);
  CheckExtent(v, "size", size);
}

void BoxCollider::OnEnable() { PhysicsWorld::Current().Register(*this); }

void BoxCollider::ShapeChanged() {
  if (registeredWorld) registeredWorld->ShapeChanged(*this);
}

ColliderVector& ColliderVector::operator=(const Vector3& value) {
  if (static_cast<const Vector3&>(*this) == value) return *this;
  Vector3::operator=(value);
  _owner->ShapeChanged();
  return *this;
}

KinematicFlag& KinematicFlag::operator=(bool on) {
  if (_on == on) return *this;
  _on = on;
  if (_owner->registeredWorld) _owner->registeredWorld->BodyCommanded(*_owner);
  return *this;
}

void BoxCollider::OnDisable() {
  if (registeredWorld) registeredWorld->Unregister(*this);
}

BoxCollider::~BoxCollider() {
  if (registeredWorld) registeredWorld->Unregister(*this);
}

void Rigidbody::MovePosition(Vector3 position) {
  hasPendingMove = true;
  pendingPosition = position;
  if (registeredWorld) registeredWorld->BodyCommanded(*this);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  hasPendingRotation = true;
  pendingRotation = rotation;
  if (registeredWorld) registeredWorld->BodyCommanded(*this);
}

namespace {
void RequirePositiveMass(const Rigidbody& body) {
  if (!(body.mass > 0))
    throw DataError(body.Describe() + ": mass is " + std::to_string(body.mass) +
                    "; a rigid body needs a mass greater than 0 (set \"mass\" in the scene file).");
}
}  // namespace

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  // A kinematic body drops its forces at the next step, as a dynamic one uses them up.
  if (registeredWorld) registeredWorld->BodyCommanded(*this);
  switch (mode) {
    case ForceMode::Force:
      RequirePositiveMass(*this);
      accumulatedForce += force;
      break;
    case ForceMode::Acceleration:
      accumulatedForce += force * mass;
      break;
    case ForceMode::Impulse:
      RequirePositiveMass(*this);
      velocity += force / mass;
      break;
    case ForceMode::VelocityChange:
      velocity += force;
      break;
  }
  for (int axis = 0; axis < 3; ++axis)
    if (constraints & (kFreezePositionX << axis)) velocity[axis] = 0;
}

void Rigidbody::Fields(FieldVisitor& v) {
  bool kinematic = isKinematic;
  v("isKinematic", kinematic);
  isKinematic = kinematic;
  v("useGravity", useGravity);
  v("mass", mass);
  if (v.IsLoading() && !(mass > 0)) v.Refuse("mass", "must be greater than 0, not " + std::to_string(mass));
  v("velocity", velocity);
  v("angularVelocity", angularVelocity);
  int raw = static_cast<int>(constraints);
  v("constraints", raw);
  if (v.IsLoading() && (raw < 0 || (static_cast<unsigned>(raw) & ~static_cast<unsigned>(kFreezeAll)) != 0))
    v.Refuse("constraints", "must be a sum of 2, 4, 8 (freeze position x, y, z) and 16, 32, 64 "
                            "(freeze rotation x, y, z), not " + std::to_string(raw));
  constraints = static_cast<unsigned>(raw);
}

void Rigidbody::OnEnable() { PhysicsWorld::Current().Register(*this); }

void Rigidbody::OnDisable() {
  if (registeredWorld) registeredWorld->Unregister(*this);
}

Rigidbody::~Rigidbody() {
  if (registeredWorld) registeredWorld->Unregister(*this);
}

// [SECTION] The world -------------------------------------------------------------------------

namespace {

struct CellRange {
  int x0 = 0, y0 = 0, z0 = 0, x1 = -1, y1 = -1, z1 = -1;
  long long Cells() const {
    return static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
  }
  bool operator==(const CellRange&) const = default;
};

// The fields a moved collider reads and writes every step come first, so that a step
// over thousands of moving boxes touches as few cache lines of each as it can.
struct alignas(64) ColliderEntry {
  BoxCollider* collider = nullptr;  // null: a free slot
  Rigidbody* body = nullptr;
  int nextOnTransform = -1;         // the next collider slot watching the same transform
  bool listed = false;              // in the dirty list: its box or body may differ
  bool reattach = false;            // ... and its body may be another
  bool inGrid = false;
  bool oversize = false;
  bool requery = false;             // its kept pairs must be asked of the grid again
  // Its body is registered here: one that leaves (or dies) marks this collider to be
  // attached again, so its life need not be looked at every step.
  bool bodyRegistered = false;
  BoxShape shape;
  Vector3 fatMin{0, 0, 0}, fatMax{0, 0, 0};
  WorldBox box;
  Vector3 placedAt{0, 0, 0};        // its centre when its fat box was made
  BoxColumns column{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  std::uint32_t serial = 0;         // new at every registration: a pair key names one overlap
  int oversizeIndex = -1;
  CellRange range;                  // of the fat box
  std::shared_ptr<Object::Life> life;
  std::shared_ptr<Object::Life> bodyLife;
};

struct BodyEntry {
  Rigidbody* body = nullptr;
  std::shared_ptr<Object::Life> life;
  bool active = false;  // listed to be visited at the next step
};

struct PairRef {
  std::uint64_t key;  // lower serial in the high half
  int slotA, slotB;   // slotA holds the lower serial
};

struct PendingEvent {
  long long orderA, orderB;
  BoxCollider* a;
  BoxCollider* b;
  std::shared_ptr<Object::Life> lifeA, lifeB;
  Rigidbody* bodyA;
  Rigidbody* bodyB;
  std::shared_ptr<Object::Life> bodyLifeA, bodyLifeB;
  bool trigger;
};

// A hashed uniform grid of every collider. The cell entries of all buckets live in one
// array, chained per bucket, with freed entries reused: colliders moving into cells never
// used before allocate nothing once the array has grown to the scene's size. A box over
// more than kOversizeCells cells is kept in a list of its own instead, and a query that big
// walks the colliders rather than the cells: a box the size of the world costs one pass
// over the colliders, never a pass over its cells.
class Grid {
 public:
  static constexpr float kCell = 4.0f;
  static constexpr long long kOversizeCells = 64;

  CellRange RangeOf(Vector3 min, Vector3 max) const {
    CellRange r;
    r.x0 = Coord(min.x);
    r.y0 = Coord(min.y);
    r.z0 = Coord(min.z);
    r.x1 = Coord(max.x);
    r.y1 = Coord(max.y);
    r.z1 = Coord(max.z);
    return r;
  }

  void Insert(const CellRange& r, int slot) {
    if ((_count + r.Cells()) * 2 > static_cast<long long>(_heads.size()) * 3) Grow();
    ForEachCell(r, [&](std::uint64_t key) { Link(Take(key, slot)); });
    _count += r.Cells();
  }

  void Remove(const CellRange& r, int slot) {
    ForEachCell(r, [&](std::uint64_t key) {
      for (int* at = &_heads[Bucket(key)]; *at != kNone; at = &_items[static_cast<std::size_t>(*at)].next) {
        Item& item = _items[static_cast<std::size_t>(*at)];
        if (item.key != key || item.slot != slot) continue;
        const int index = *at;
        *at = item.next;
        item.slot = kNone;
        item.next = _free;
        _free = index;
        break;
      }
    });
    _count -= r.Cells();
  }

  template <class F> void Query(const CellRange& r, F&& visit) const {
    if (_heads.empty()) return;
    ForEachCell(r, [&](std::uint64_t key) {
      for (int i = _heads[Bucket(key)]; i != kNone; i = _items[static_cast<std::size_t>(i)].next) {
        const Item& item = _items[static_cast<std::size_t>(i)];
        if (item.key == key) visit(item.slot);
      }
    });
  }

 private:
  static constexpr int kNone = -1;
  struct Item {
    std::uint64_t key;
    int slot;  // kNone while the entry is free
    int next;  // the next entry of the same bucket, or of the free list
  };

  static int Coord(float v) {
    float c = std::floor(v / kCell);
    if (!(c > -1e6f)) c = -1e6f;  // also catches NaN
    if (c > 1e6f) c = 1e6f;
    return static_cast<int>(c);
  }
  static std::uint64_t Key(int x, int y, int z) {
    auto part = [](int v) { return static_cast<std::uint64_t>(v + (1 << 20)) & 0x1FFFFFu; };
    return (part(x) << 42) | (part(y) << 21) | part(z);
  }
  std::size_t Bucket(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - _bits));
  }
  template <class F> static void ForEachCell(const CellRange& r, F&& f) {
    for (int x = r.x0; x <= r.x1; ++x)
      for (int y = r.y0; y <= r.y1; ++y)
        for (int z = r.z0; z <= r.z1; ++z) f(Key(x, y, z));
  }
  int Take(std::uint64_t key, int slot) {
    if (_free == kNone) {
      _items.push_back({key, slot, kNone});
      return static_cast<int>(_items.size() - 1);
    }
    const int index = _free;
    Item& item = _items[static_cast<std::size_t>(index)];
    _free = item.next;
    item = {key, slot, kNone};
    return index;
  }
  void Link(int index) {
    Item& item = _items[static_cast<std::size_t>(index)];
    int& head = _heads[Bucket(item.key)];
    item.next = head;
    head = index;
  }
  void Grow() {
    _bits = std::max(_bits + 1, 8);
    _heads.assign(std::size_t{1} << _bits, kNone);
    for (std::size_t i = 0; i < _items.size(); ++i)
      if (_items[i].slot != kNone) Link(static_cast<int>(i));
  }

  std::vector<int> _heads;   // per bucket: its first entry
  std::vector<Item> _items;  // every entry, in use or free
  int _free = kNone;
  int _bits = 7;
  long long _count = 0;
};

bool IsDynamic(const Rigidbody* body) { return body && !body->isKinematic; }

}  // namespace

struct PhysicsWorld::Impl final : Transform::PlacementWatcher {
  std::vector<ColliderEntry> colliders;
  std::vector<int> freeColliders;
  std::vector<BodyEntry> bodies;
  std::vector<int> freeBodies;
  std::uint32_t nextSerial = 1;

  Grid grid;
  std::vector<int> oversize;            // slots of colliders too big for the grid
  // Per slot: the grid colliders whose fat boxes overlap its own and that may pair with
  // it (kept both ways; capacities stay with the slot).
  std::vector<std::vector<int>> near;
  // The slots to bring up to date at the next step: the first dirtyCount of `dirty`, kept
  // by hand so that listing one, done for every move of every collider, is a store and a
  // compare, with the growing out of line.
  std::vector<int> dirty;
  std::size_t dirtyCount = 0;
  std::vector<int> activeBodies;        // body slots to visit at the next step
  std::vector<std::uint32_t> stamps;    // per slot: the last query that saw it
  std::uint32_t stamp = 0;
  std::vector<PairRef> current;
  std::vector<PairRef> previous;        // the overlapping pairs of the last step, by key
  std::vector<PendingEvent> events;
  int boxesComputed = 0;                // in the last step
  // The step's lists and boxes are in use from the first body moved to the last pair
  // collected: nothing may come, go or change shape then; once the bodies have moved,
  // nothing may move at all until the pairs are collected.
  bool stepping = false;
  bool detecting = false;

  // --- what changed -------------------------------------------------------------------------

  void MarkDirty(int slot, bool reattach) {
    ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    if (reattach) e.reattach = true;
    if (e.listed) return;
    e.listed = true;
    if (dirtyCount == dirty.size()) GrowDirty();
    dirty[dirtyCount++] = slot;
  }

  [[gnu::noinline]] void GrowDirty() { dirty.resize(std::max<std::size_t>(64, dirty.size() * 2)); }

  void PlacementChanged(Transform& watched, bool reparented) override {
    TALLY_ASSERT(!detecting, "a collider moved while the physics step detects overlaps");
    for (int slot = watched.watchCookie; slot >= 0; slot = colliders[static_cast<std::size_t>(slot)].nextOnTransform)
      MarkDirty(slot, reparented);
  }

  // A body that comes or goes may change the body of every collider at or below it.
  void MarkSubtreeReattach(Transform& t) {
    PlacementChanged(t, true);
    for (Transform* child : t.Children())
      if (child->WatchedBelow()) MarkSubtreeReattach(*child);
  }

  void MarkBodyActive(int slot) {
    BodyEntry& e = bodies[static_cast<std::size_t>(slot)];
    if (e.active) return;
    e.active = true;
    activeBodies.push_back(slot);
  }

  // --- the broadphase -----------------------------------------------------------------------

  void RemoveFromBroadphase(int slot) {
    ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    if (e.inGrid) grid.Remove(e.range, slot);
    if (e.oversize) {
      int last = oversize.back();
      oversize[static_cast<std::size_t>(e.oversizeIndex)] = last;
      colliders[static_cast<std::size_t>(last)].oversizeIndex = e.oversizeIndex;
      oversize.pop_back();
    }
    e.inGrid = e.oversize = false;
    e.oversizeIndex = -1;
  }

  // How much larger than its box a collider's fat box is, on every side.
  static constexpr float kFatMargin = 0.1f;
  // How far ahead a moving collider's fat box reaches: its move since it was last placed,
  // this many times, and no more than kFarthestAhead along each axis.
  static constexpr float kLookAhead = 4.0f;
  static constexpr float kFarthestAhead = 1.0f;

  static bool Inside(const WorldBox& box, Vector3 fatMin, Vector3 fatMax) {
    const Vector3 min = box.Min(), max = box.Max();
    return fatMin.x <= min.x && fatMin.y <= min.y && fatMin.z <= min.z && max.x <= fatMax.x && max.y <= fatMax.y &&
           max.z <= fatMax.z;
  }
  static bool FatOverlap(const ColliderEntry& a, const ColliderEntry& b) {
    return a.fatMin.x <= b.fatMax.x && b.fatMin.x <= a.fatMax.x && a.fatMin.y <= b.fatMax.y &&
           b.fatMin.y <= a.fatMax.y && a.fatMin.z <= b.fatMax.z && b.fatMin.z <= a.fatMax.z;
  }
  static bool MayPair(const ColliderEntry& a, const ColliderEntry& b) {
    return (a.body || b.body) && !(a.body && a.body == b.body);
  }

  // Room for this many kept pairs is made when a slot is first used, so that pairs coming
  // and going as things move allocate nothing in the frames between.
  static constexpr std::size_t kNearRoom = 16;

  std::vector<int>& NearOf(int slot) {
    if (near.size() < colliders.size()) near.resize(colliders.size());
    return near[static_cast<std::size_t>(slot)];
  }

  void ForgetNear(int slot) {
    std::vector<int>& mine = NearOf(slot);
    for (int other : mine) {
      std::vector<int>& theirs = NearOf(other);
      auto it = std::find(theirs.begin(), theirs.end(), slot);
      if (it != theirs.end()) {
        *it = theirs.back();
        theirs.pop_back();
      }
    }
    mine.clear();
  }

  // The kept pairs of a grid collider, asked of the grid by its fat box. A pair whose other
  // side changes its fat box or its body later is asked again from that side.
  void Requery(int slot) {
    ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    e.requery = false;
    ForgetNear(slot);
    if (!e.inGrid) return;
    std::vector<int>& mine = NearOf(slot);
    const std::uint32_t mark = NextStamp();
    grid.Query(e.range, [&](int other) {
      if (other == slot || stamps[static_cast<std::size_t>(other)] == mark) return;
      stamps[static_cast<std::size_t>(other)] = mark;
      const ColliderEntry& o = colliders[static_cast<std::size_t>(other)];
      if (!o.inGrid || !FatOverlap(e, o) || !MayPair(e, o)) return;
      mine.push_back(other);
      NearOf(other).push_back(slot);
    });
  }

  void PlaceInBroadphase(int slot) {
    ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    if (e.inGrid && !e.requery && Inside(e.box, e.fatMin, e.fatMax)) return;
    e.requery = true;
    e.fatMin = e.box.Min() - Vector3(kFatMargin);
    e.fatMax = e.box.Max() + Vector3(kFatMargin);
    // A box that keeps going leaves a fat box fitted around it at its next step or so: the
    // fat box reaches ahead by a few of the steps it made since it was last placed, so
    // that it is asked of the grid a few times less often. A jump is not followed far.
    if (e.inGrid || e.oversize) {
      const Vector3 ahead = glm::clamp((e.box.center - e.placedAt) * kLookAhead, Vector3(-kFarthestAhead),
                                       Vector3(kFarthestAhead));
      if (std::isfinite(ahead.x + ahead.y + ahead.z)) {
        e.fatMin += glm::min(ahead, Vector3(0));
        e.fatMax += glm::max(ahead, Vector3(0));
      }
    }
    e.placedAt = e.box.center;
    CellRange r = grid.RangeOf(e.fatMin, e.fatMax);
    if (e.inGrid && r == e.range) return;
    if (e.oversize && r.Cells() > Grid::kOversizeCells) return;
    RemoveFromBroadphase(slot);
    if (r.Cells() > Grid::kOversizeCells) {
      e.oversize = true;
      e.oversizeIndex = static_cast<int>(oversize.size());
      oversize.push_back(slot);
    } else {
      grid.Insert(r, slot);
      e.inGrid = true;
      e.range = r;
    }
  }

  // --- the step -----------------------------------------------------------------------------

  void MoveBodies(float dt, Vector3 gravity) {
    // Slot order, as bodies came: a body under another body moves after it either way.
    std::sort(activeBodies.begin(), activeBodies.end());
    activeBodies.erase(std::unique(activeBodies.begin(), activeBodies.end()), activeBodies.end());
    std::size_t kept = 0;
    for (std::size_t k = 0; k < activeBodies.size(); ++k) {
      const int slot = activeBodies[k];
      BodyEntry& entry = bodies[static_cast<std::size_t>(slot)];
      if (!entry.body || !entry.active) continue;
      if (!entry.life->target) {  // freed without unregistering (cannot normally happen)
        entry = {};
        freeBodies.push_back(slot);
        continue;
      }
      Rigidbody& body = *entry.body;
      Transform& t = body.transform;
      if (!body.isKinematic) {
        if (body.useGravity) body.velocity += gravity * dt;
        // Forces can only have been added with a positive mass (AddForce checks it).
        if (body.accumulatedForce != Vector3(0)) body.velocity += body.accumulatedForce / body.mass * dt;
        for (int axis = 0; axis < 3; ++axis) {
          if (body.constraints & (kFreezePositionX << axis)) body.velocity[axis] = 0;
          if (body.constraints & (kFreezeRotationX << axis)) body.angularVelocity[axis] = 0;
        }
      }
      if (body.hasPendingMove) {
        t.SetPosition(body.pendingPosition);
      } else if (!body.isKinematic && body.velocity != Vector3(0)) {
        t.SetPosition(t.Position() + body.velocity * dt);
      }
      if (body.hasPendingRotation) {
        t.SetRotation(glm::normalize(body.pendingRotation));
      } else if (!body.isKinematic && body.angularVelocity != Vector3(0)) {
        float angle = glm::length(body.angularVelocity) * dt;
        Quaternion turn = glm::angleAxis(angle, glm::normalize(body.angularVelocity));
        t.SetRotation(glm::normalize(turn * t.Rotation()));
      }
      body.hasPendingMove = body.hasPendingRotation = false;
      body.accumulatedForce = Vector3(0);
      // A dynamic body moves every step; a kinematic one waits for its next command.
      if (!body.isKinematic)
        activeBodies[kept++] = slot;
      else
        entry.active = false;
    }
    activeBodies.resize(kept);
  }

  void Reattach(ColliderEntry& e) {
    Rigidbody* body = e.collider->AttachedRigidbody();
    if (body != e.body) {
      e.body = body;
      e.bodyLife = body ? body->LifeRecord() : nullptr;
      e.requery = true;  // which pairs it may make has changed
    }
    e.bodyRegistered = body && body->physicsSlot >= 0 && static_cast<std::size_t>(body->physicsSlot) < bodies.size() &&
                       bodies[static_cast<std::size_t>(body->physicsSlot)].body == body;
    e.reattach = false;
  }

  // Brings every collider that changed up to date: its body, its world box, its place in
  // the broadphase. The rest are as they were. With `detect`, also the pairs of this step:
  // those of the last step in which nothing moved stay as they were, and every collider
  // that moved is tested against what its box reaches as soon as its box is known, while
  // it is still at hand.
  void Refresh(bool detect) {
    int refreshed = 0;
    if (detect) {
      current.clear();
      // Listed now is moved by the end of the pass.
      for (const PairRef& pair : previous)
        if (StillRegistered(pair) && !colliders[static_cast<std::size_t>(pair.slotA)].listed &&
            !colliders[static_cast<std::size_t>(pair.slotB)].listed)
          current.push_back(pair);
    }
    for (std::size_t k = 0; k < dirtyCount; ++k) {
      const int slot = dirty[k];
      ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
      if (!e.collider || !e.listed) continue;  // gone, or listed twice
      e.listed = false;
      if (e.reattach || (e.body && !e.bodyRegistered && !e.bodyLife->target)) Reattach(e);
      UpdateBox(*e.collider, e.box, e.shape, e.column);
      // Most moves stay inside the fat box and need nothing more of the broadphase.
      if (!e.inGrid || e.requery || !Inside(e.box, e.fatMin, e.fatMax)) PlaceInBroadphase(slot);
      if (e.requery) Requery(slot);
      ++refreshed;
      if (detect) TestMoved(slot);
    }
    dirtyCount = 0;
    boxesComputed = refreshed;
    if (detect)
      std::sort(current.begin(), current.end(), [](const PairRef& x, const PairRef& y) { return x.key < y.key; });
  }

  // Tests a collider just brought up to date against every collider its box may touch. One
  // still listed has not been brought up to date yet, and meets this one at its own turn:
  // so a pair of two that moved is tested once, with both boxes as they are now.
  void TestMoved(int slot) {
    const ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    auto visit = [&](int other) {
      if (other == slot || colliders[static_cast<std::size_t>(other)].listed) return;
      Consider(slot, other);
    };
    if (e.oversize) {
      for (std::size_t other = 0; other < colliders.size(); ++other)
        if (colliders[other].collider) visit(static_cast<int>(other));
      return;
    }
    // Its box lies within its fat box, so every collider it may touch is a kept pair.
    for (int other : near[static_cast<std::size_t>(slot)]) visit(other);
    for (int other : oversize) visit(other);
  }

  void Consider(int slotA, int slotB) {
    const ColliderEntry& a = colliders[static_cast<std::size_t>(slotA)];
    const ColliderEntry& b = colliders[static_cast<std::size_t>(slotB)];
    if (!a.body && !b.body) return;          // two colliders without a body never pair
    if (a.body && a.body == b.body) return;  // one body's colliders never pair
    if (!AabbOverlap(a.box, b.box) || !ObbOverlap(a.box, b.box)) return;
    const bool aFirst = a.serial < b.serial;
    const std::uint64_t lo = aFirst ? a.serial : b.serial, hi = aFirst ? b.serial : a.serial;
    current.push_back({(lo << 32) | hi, aFirst ? slotA : slotB, aFirst ? slotB : slotA});
  }

  bool StillRegistered(const PairRef& pair) const {
    const ColliderEntry& a = colliders[static_cast<std::size_t>(pair.slotA)];
    const ColliderEntry& b = colliders[static_cast<std::size_t>(pair.slotB)];
    return a.collider && b.collider && a.serial == (pair.key >> 32) && b.serial == (pair.key & 0xFFFFFFFFu);
  }

  std::uint32_t NextStamp() {
    if (stamps.size() < colliders.size()) stamps.resize(colliders.size(), 0);
    if (++stamp == 0) {  // wrapped: forget the old stamps
      std::fill(stamps.begin(), stamps.end(), 0);
      stamp = 1;
    }
    return stamp;
  }

  // The reference: every box and body computed afresh and every pair with a body tested.
  void DetectEverything() {
    current.clear();
    boxesComputed = 0;
    for (std::size_t s = 0; s < colliders.size(); ++s) {
      ColliderEntry& e = colliders[s];
      if (!e.collider) continue;
      Reattach(e);
      e.box = BoxOf(*e.collider);
      e.shape.known = false;
      PlaceInBroadphase(static_cast<int>(s));
      if (e.requery) Requery(static_cast<int>(s));
      ++boxesComputed;
    }
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      if (!colliders[i].collider) continue;
      for (std::size_t j = i + 1; j < colliders.size(); ++j)
        if (colliders[j].collider) Consider(static_cast<int>(i), static_cast<int>(j));
    }
    std::sort(current.begin(), current.end(), [](const PairRef& x, const PairRef& y) { return x.key < y.key; });
  }

  void CollectNewPairs() {
    events.clear();
    std::size_t p = 0;
    for (const PairRef& pair : current) {
      while (p < previous.size() && previous[p].key < pair.key) ++p;
      if (p < previous.size() && previous[p].key == pair.key) continue;
      const ColliderEntry& a = colliders[static_cast<std::size_t>(pair.slotA)];
      const ColliderEntry& b = colliders[static_cast<std::size_t>(pair.slotB)];
      const bool trigger = a.collider->isTrigger || b.collider->isTrigger;
      if (!trigger && !IsDynamic(a.body) && !IsDynamic(b.body)) continue;  // no event for this pair
      long long orderA = a.collider->CreationIndex(), orderB = b.collider->CreationIndex();
      const bool swap = orderB < orderA;
      const ColliderEntry& first = swap ? b : a;
      const ColliderEntry& second = swap ? a : b;
      events.push_back({std::min(orderA, orderB), std::max(orderA, orderB), first.collider, second.collider,
                        first.life, second.life, first.body, second.body, first.bodyLife, second.bodyLife,
                        trigger});
    }
    previous.swap(current);
    std::sort(events.begin(), events.end(), [](const PendingEvent& x, const PendingEvent& y) {
      return x.orderA != y.orderA ? x.orderA < y.orderA : x.orderB < y.orderB;
    });
  }

  // Calls the contact callback on the receiver's object. Everything is re-checked before
  // each call, since an earlier callback may have destroyed or switched off either side.
  // A collision on a collider below its body's object is told to that object as well: a
  // body's object hears of everything that strikes any of its parts.
  static void Deliver(const PendingEvent& ev, bool toA) {
    const auto& selfLife = toA ? ev.lifeA : ev.lifeB;
    const auto& otherLife = toA ? ev.lifeB : ev.lifeA;
    const auto& otherBodyLife = toA ? ev.bodyLifeB : ev.bodyLifeA;
    const unsigned mask = ev.trigger ? kCallbackTrigger : kCallbackCollision;
    auto deliverTo = [&](GameObject& object) {
      for (std::size_t i = 0;; ++i) {
        if (!selfLife->target || !otherLife->target) return;
        BoxCollider& other = *(toA ? ev.b : ev.a);
        if (!object.ActiveInHierarchy() || object.IsDestroyMarked() || object.IsDormant()) return;
        const auto& components = object.Components();
        if (i >= components.size()) return;
        Component* c = components[i].get();
        if (!(c->CallbackMask() & mask) || c->Dead() || !c->IsActiveAndEnabled()) continue;
        if (ev.trigger) {
          engine_detail::Guarded(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
        } else {
          Rigidbody* otherBody = toA ? ev.bodyB : ev.bodyA;
          if (otherBody && !otherBodyLife->target) otherBody = nullptr;
          const Collision collision{otherBody ? otherBody->gameObject : other.gameObject, other, otherBody};
          engine_detail::Guarded(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(collision); });
        }
      }
    };
    if (!selfLife->target) return;
    GameObject* colliderObject = &(toA ? ev.a : ev.b)->gameObject;
    deliverTo(*colliderObject);
    if (ev.trigger) return;
    // Only the address is compared: the collider's object may be gone by now.
    Rigidbody* body = toA ? ev.bodyA : ev.bodyB;
    const auto& bodyLife = toA ? ev.bodyLifeA : ev.bodyLifeB;
    if (body && bodyLife && bodyLife->target && &body->gameObject != colliderObject && selfLife->target)
      deliverTo(body->gameObject);
  }

  void Dispatch() {
    for (const PendingEvent& ev : events) {
      Deliver(ev, true);
      Deliver(ev, false);
    }
    events.clear();  // drops the life records it held; the capacity stays
  }

  // --- registration -------------------------------------------------------------------------

  void Link(int slot, Transform& t) {
    colliders[static_cast<std::size_t>(slot)].nextOnTransform = t.watchCookie;
    t.watchCookie = slot;
    t.Watch(+1);
  }

  void Unlink(int slot, Transform& t) {
    for (int* link = &t.watchCookie; *link >= 0; link = &colliders[static_cast<std::size_t>(*link)].nextOnTransform)
      if (*link == slot) {
        *link = colliders[static_cast<std::size_t>(slot)].nextOnTransform;
        t.Watch(-1);
        break;
      }
    colliders[static_cast<std::size_t>(slot)].nextOnTransform = -1;
  }

  void ReleaseCollider(int slot) {
    ForgetNear(slot);
    RemoveFromBroadphase(slot);
    ColliderEntry& e = colliders[static_cast<std::size_t>(slot)];
    if (e.collider && e.life->target) {
      Unlink(slot, e.collider->transform);
      e.collider->registeredWorld = nullptr;
      e.collider->physicsSlot = -1;
    }
    // Its pairs and its place in the dirty list go at the next step (the serial no longer
    // matches, the slot is empty or listed afresh).
    e = ColliderEntry{};
    freeColliders.push_back(slot);
  }
};

PhysicsWorld& PhysicsWorld::Current() {
  PhysicsWorld* physics = RequireContext("physics").physics;
  if (!physics) context_detail::ThrowNoEngine("physics");
  return *physics;
}

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

Transform::PlacementWatcher& PhysicsWorld::Watcher() { return *_impl; }

PhysicsWorld::~PhysicsWorld() {
  // Components that outlive the world must not call back into it.
  for (std::size_t s = 0; s < _impl->colliders.size(); ++s) {
    ColliderEntry& e = _impl->colliders[s];
    if (e.collider && e.life->target) {
      _impl->Unlink(static_cast<int>(s), e.collider->transform);
      e.collider->registeredWorld = nullptr;
      e.collider->physicsSlot = -1;
    }
  }
  for (BodyEntry& e : _impl->bodies)
    if (e.body && e.life->target) {
      e.body->registeredWorld = nullptr;
      e.body->physicsSlot = -1;
    }
}

void PhysicsWorld::Step(float dt) {
  Impl& w = *_impl;
  w.stepping = true;
  w.MoveBodies(dt, gravity);
  w.detecting = true;
  w.Refresh(useBroadphase);
  if (!useBroadphase) w.DetectEverything();
  w.CollectNewPairs();
  w.detecting = false;
  w.stepping = false;
  w.Dispatch();
}

void PhysicsWorld::Register(BoxCollider& collider) {
  TALLY_ASSERT(!_impl->stepping, "a collider registered during a physics step");
  if (collider.registeredWorld == this) return;
  if (collider.registeredWorld) collider.registeredWorld->Unregister(collider);
  Impl& w = *_impl;
  int slot;
  if (!w.freeColliders.empty()) {
    slot = w.freeColliders.back();
    w.freeColliders.pop_back();
  } else {
    slot = static_cast<int>(w.colliders.size());
    w.colliders.emplace_back();
  }
  ColliderEntry& e = w.colliders[static_cast<std::size_t>(slot)];
  e = ColliderEntry{};
  if (std::vector<int>& near = w.NearOf(slot); near.capacity() < Impl::kNearRoom) near.reserve(Impl::kNearRoom);
  e.collider = &collider;
  e.life = collider.LifeRecord();
  e.serial = w.nextSerial++;
  collider.registeredWorld = this;
  collider.physicsSlot = slot;
  w.Link(slot, collider.transform);
  w.MarkDirty(slot, true);
}

void PhysicsWorld::Unregister(BoxCollider& collider) {
  TALLY_ASSERT(!_impl->stepping, "a collider unregistered during a physics step");
  if (collider.registeredWorld != this || collider.physicsSlot < 0) return;
  Impl& w = *_impl;
  const int slot = collider.physicsSlot;
  if (static_cast<std::size_t>(slot) >= w.colliders.size() || w.colliders[static_cast<std::size_t>(slot)].collider != &collider)
    return;
  w.ReleaseCollider(slot);
  collider.registeredWorld = nullptr;
  collider.physicsSlot = -1;
}

void PhysicsWorld::ShapeChanged(BoxCollider& collider) {
  TALLY_ASSERT(!_impl->stepping, "a collider changed shape during a physics step");
  if (collider.registeredWorld != this || collider.physicsSlot < 0) return;
  _impl->MarkDirty(collider.physicsSlot, false);
}

void PhysicsWorld::Register(Rigidbody& body) {
  TALLY_ASSERT(!_impl->stepping, "a body registered during a physics step");
  if (body.registeredWorld == this) return;
  if (body.registeredWorld) body.registeredWorld->Unregister(body);
  Impl& w = *_impl;
  int slot;
  if (!w.freeBodies.empty()) {
    slot = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    slot = static_cast<int>(w.bodies.size());
    w.bodies.emplace_back();
  }
  w.bodies[static_cast<std::size_t>(slot)] = {&body, body.LifeRecord(), false};
  body.registeredWorld = this;
  body.physicsSlot = slot;
  w.MarkBodyActive(slot);
  w.MarkSubtreeReattach(body.transform);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  TALLY_ASSERT(!_impl->stepping, "a body unregistered during a physics step");
  if (body.registeredWorld != this || body.physicsSlot < 0) return;
  Impl& w = *_impl;
  const auto slot = static_cast<std::size_t>(body.physicsSlot);
  if (slot < w.bodies.size() && w.bodies[slot].body == &body) {
    w.bodies[slot] = {};
    w.freeBodies.push_back(static_cast<int>(slot));
  }
  body.registeredWorld = nullptr;
  body.physicsSlot = -1;
  w.MarkSubtreeReattach(body.transform);
}

void PhysicsWorld::BodyCommanded(Rigidbody& body) {
  if (body.registeredWorld != this || body.physicsSlot < 0) return;
  _impl->MarkBodyActive(body.physicsSlot);
}

int PhysicsWorld::ColliderCount() const {
  return static_cast<int>(_impl->colliders.size() - _impl->freeColliders.size());
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(_impl->bodies.size() - _impl->freeBodies.size()); }

int PhysicsWorld::ContactCount() const { return static_cast<int>(_impl->previous.size()); }

int PhysicsWorld::BoxesComputedLastStep() const { return _impl->boxesComputed; }
