// The render data components: their fields, the named-material table read once from
// assets/materials.json, the main-camera lookup, and the particle simulation that runs in
// Update so headless runs and tests see the same particles the renderer draws.
#include "platform/render/Render.h"

#include "platform/base/Context.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/base/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/MaterialTable.h"
#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <ostream>
#include <unordered_map>

// --- Camera -------------------------------------------------------------------------------

namespace {
struct MainCameraCache {
  Ref<Camera> tagged;
};
}  // namespace

Camera* Camera::Main() {
  // Asked every frame by the renderer and the camera code: a tagged main camera found
  // once is kept (by the engine it belongs to) until it goes away, and the search itself
  // allocates nothing.
  Ref<Camera>& tagged = ContextSlot<MainCameraCache>().tagged;
  if (Camera* camera = tagged.Get())
    if (!camera->DestroyMarked() && camera->IsActiveAndEnabled() && camera->gameObject.CompareTag("MainCamera"))
      return camera;
  tagged.Reset();
  Camera* first = nullptr;
  Camera* main = nullptr;
  typed_registry::Visit<Camera>([&](Camera* camera) {
    if (camera->DestroyMarked() || !camera->IsActiveAndEnabled()) return false;
    if (camera->gameObject.CompareTag("MainCamera")) {
      main = camera;
      return true;
    }
    if (!first) first = camera;
    return false;
  });
  if (main) {
    tagged = Ref<Camera>(main);
    return main;
  }
  return first;
}

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("nearClip", nearClip);
  v("farClip", farClip);
  v("backgroundColor", backgroundColor);
  v("reservedTop", reservedTop);
  v("drawReservedTop", drawReservedTop);
}

// --- meshes and materials ----------------------------------------------------------------

namespace {
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Mesh names met so far, numbered in the order met. Process-wide: a number must mean the
// same mesh to every engine and renderer of the process.
struct MeshNames {
  std::mutex mutex;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids;
};
MeshNames& AllMeshNames() {
  static MeshNames names;
  return names;
}
}  // namespace

MeshName::MeshName() : _name("box") {
  static const int box = IdOf("box");
  _id = box;
}

int MeshName::IdOf(std::string_view name) {
  MeshNames& names = AllMeshNames();
  std::lock_guard lock(names.mutex);
  auto it = names.ids.find(name);
  if (it == names.ids.end()) it = names.ids.emplace(std::string(name), static_cast<int>(names.ids.size())).first;
  return it->second;
}

std::ostream& operator<<(std::ostream& out, const MeshName& name) { return out << name.str(); }

void VisitField(FieldVisitor& v, const char* name, MeshName& value) {
  std::string text = value.str();
  v.Visit(name, text);
  if (v.IsLoading()) value = std::move(text);
}

void MaterialList::Set(std::size_t index, std::string name) {
  if (_names.size() <= index) _names.resize(index + 1, "Default");
  _names[index] = std::move(name);
  if (index == 0) _looked = false;
}

const std::string& MaterialList::FirstName() const {
  static const std::string kDefault = "Default";
  return _names.empty() ? kDefault : _names.front();
}

const Material* MaterialList::First() const {
  if (!_looked) {
    // Asked by the renderer only, so headless runs never read the table for it.
    try {
      _first = &Material::Find(FirstName());
    } catch (const DataError&) {
      _first = nullptr;
    }
    _looked = true;
  }
  return _first;
}

void VisitField(FieldVisitor& v, const char* name, MaterialList& value) {
  std::vector<std::string> names = value.Names();
  VisitField(v, name, names);
  if (v.IsLoading()) value = std::move(names);
}

void MeshFilter::Fields(FieldVisitor& v) { v("mesh", mesh); }

void MeshRenderer::SetMaterial(std::string_view name) { materials.Set(0, std::string(name)); }

void MeshRenderer::Fields(FieldVisitor& v) {
  v("materials", materials);
  v("blobShadow", blobShadow);
}

void Material::Fields(FieldVisitor& v) {
  v("name", name);
  v("color", color);
  v("lit", lit);
  v("transparent", transparent);
}

const Material& Material::Find(std::string_view name) { return MaterialTable::Shared().Find(name); }

bool Material::Exists(std::string_view name) { return MaterialTable::Shared().Exists(name); }

// --- light, lines, outline ------------------------------------------------------------------

void Light::Fields(FieldVisitor& v) {
  v("color", color);
  v("intensity", intensity);
  v("ambient", ambient);
}

void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index < 0) throw DataError("LineRenderer::SetPosition on " + gameObject.Describe() +
                                 ": index " + std::to_string(index) + " is negative");
  if (static_cast<std::size_t>(index) >= positions.size()) positions.resize(static_cast<std::size_t>(index) + 1, position);
  positions[static_cast<std::size_t>(index)] = position;
}

void LineRenderer::Fields(FieldVisitor& v) {
  v("positions", positions);
  v("width", width);
  v("color", color);
}

void Outline::Fields(FieldVisitor& v) {
  v("color", color);
  v("width", width);
}

// --- particles ------------------------------------------------------------------------------

void ParticleSystem::Play(bool withChildren) {
  _particles.clear();
  // Room from the start for as many particles as can be alive at once (a looping effect
  // emits a burst every `duration`, each particle lives `startLifetime`), so that the
  // frames after a play grow nothing; past a bound the list grows as it must.
  constexpr double kMostReserved = 4096;
  const double burst = std::max(0, burstCount);
  const double bursts = loop ? std::ceil(std::max(0.0f, startLifetime) / std::max(duration, 1e-3f)) + 1 : 1;
  _particles.reserve(static_cast<std::size_t>(std::min(burst * std::max(bursts, 2.0), kMostReserved)));
  _playTime = 0;
  _stopped = false;
  Emit();
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject.GetComponentsInChildren<ParticleSystem>())
    if (child != this) child->Play(false);
}

void ParticleSystem::Stop(bool withChildren) {
  // Stopping ends emission; particles already in flight finish their lives, as effects do.
  _playTime = -1;
  _stopped = true;
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject.GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Stop(false);
}

void ParticleSystem::Clear(bool withChildren) {
  Stop(false);
  _particles.clear();
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject.GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Clear(false);
}

bool ParticleSystem::IsPlaying() const { return !_stopped && (_playTime >= 0 || !_particles.empty()); }

void ParticleSystem::Emit() {
  Vector3 origin = transform.Position();
  float unit = 1;  // world units, or pixels per canvas unit on screen
  if (screenSpace) {
    if (const RectTransform* rect = GetComponent<RectTransform>()) {
      Rect r = UiLayout::ScreenRect(*rect);
      origin = {r.x + r.width * rect->pivot.x, r.y + r.height * (1 - rect->pivot.y), 0};
      const Canvas* canvas = UiLayout::RootCanvasOf(transform);
      unit = canvas ? canvas->ScaleFactor() : UiLayout::ScreenScaleFor({1080, 1920});
    } else {
      origin.z = 0;
    }
    _pixelsPerUnit = unit;
  }
  Color tint{startColor.r * materialColor.r, startColor.g * materialColor.g, startColor.b * materialColor.b,
             startColor.a * materialColor.a};
  int count = std::max(0, burstCount);
  // Grown geometrically: an exact reserve at every burst would reallocate at each one.
  if (const std::size_t needed = _particles.size() + static_cast<std::size_t>(count); needed > _particles.capacity())
    _particles.reserve(std::max(needed, 2 * _particles.capacity()));
  for (int i = 0; i < count; ++i) {
    Vector3 direction;
    float angle = Random::Range(0.0f, 6.2831853f);
    if (screenSpace) {
      direction = {std::cos(angle), std::sin(angle), 0};
    } else {
      // Uniform on the sphere: z uniform in [-1, 1] and an angle around it.
      float z = Random::Range(-1.0f, 1.0f);
      float ring = std::sqrt(std::max(0.0f, 1 - z * z));
      direction = {ring * std::cos(angle), ring * std::sin(angle), z};
    }
    Particle p;
    p.position = origin;
    p.velocity = direction * (startSpeed * unit);
    p.color = tint;
    p.lifetime = std::max(0.0f, startLifetime);
    p.size = startSize * unit;
    _particles.push_back(p);
  }
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::Update() {
  float dt = Time::DeltaTime();
  if (_playTime >= 0) {
    _playTime += dt;
    if (_playTime >= duration) {
      if (loop) {
        _playTime = std::fmod(_playTime, std::max(duration, 1e-3f));
        Emit();
      } else {
        _playTime = -1;
      }
    }
  }
  // World particles fall along -y; confetti falls down the screen, which is +y in pixels.
  constexpr float kGravity = 9.81f;
  float gravity = screenSpace ? -kGravity * 100 * _pixelsPerUnit * gravityModifier : kGravity * gravityModifier;
  for (Particle& p : _particles) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Fields(FieldVisitor& v) {
  v("duration", duration);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("startColor", startColor);
  v("materialColor", materialColor);
  v("startLifetime", startLifetime);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("gravityModifier", gravityModifier);
  v("burstCount", burstCount);
  v("screenSpace", screenSpace);
}

// --- animator -------------------------------------------------------------------------------

namespace {
constexpr const char* kJointNames[Animator::kJointCount] = {"Body", "Hips", "Head", "ArmL", "ArmR", "LegL", "LegR"};

Transform* FindDescendant(Transform& root, std::string_view name) {
  for (Transform* child : root.Children()) {
    if (child->gameObject.name == name) return child;
    if (Transform* found = FindDescendant(*child, name)) return found;
  }
  return nullptr;
}

Quaternion Euler(float x, float y, float z) { return Quaternion(glm::radians(Vector3{x, y, z})); }

/// One joint's offset from its rest placement.
struct JointPose {
  Vector3 move{0, 0, 0};
  Quaternion turn{1, 0, 0, 0};
};
}  // namespace

void Animator::Play(std::string_view stateName) {
  state = std::string(stateName);
  stateTime = 0;
}

void Animator::Bind() {
  _bound = true;
  for (int j = 0; j < kJointCount; ++j) {
    Transform* joint = FindDescendant(transform, kJointNames[j]);
    _joints[j] = {};
    if (!joint) continue;
    _joints[j].transform = Ref<Transform>(joint);
    _joints[j].position = joint->LocalPosition();
    _joints[j].rotation = joint->LocalRotation();
  }
}

bool Animator::HasJoints() {
  if (!_bound) Bind();
  for (const JointRest& joint : _joints)
    if (joint.transform) return true;
  return false;
}

void Animator::Update() {
  stateTime += Time::DeltaTime();
  Pose();
}

void Animator::Pose() {
  if (!_bound) Bind();
  JointPose pose[kJointCount];
  const float t = stateTime;
  // Limbs hang along -Y from their joints: a turn about X swings them forwards and back,
  // one about Z lifts them sideways.
  if (state == "Walk") {
    const float w = t * 2 * 3.14159265f * 1.7f;  // strides per second
    const float s = std::sin(w);
    pose[kLegL].turn = Euler(-38 * s, 0, 0);
    pose[kLegR].turn = Euler(38 * s, 0, 0);
    pose[kArmL].turn = Euler(32 * s, 0, -8);
    pose[kArmR].turn = Euler(-32 * s, 0, 8);
    pose[kHips].move = {0, 0.07f * std::fabs(std::cos(w)), 0};
    pose[kHips].turn = Euler(10, 6 * s, 0);
    pose[kHead].turn = Euler(-6, -4 * s, 0);
  } else if (state == "Dance") {
    const float w = t * 2 * 3.14159265f * 1.25f;
    const float s = std::sin(w);
    pose[kArmL].turn = Euler(0, 0, -145 + 25 * s);
    pose[kArmR].turn = Euler(0, 0, 145 + 25 * s);
    pose[kHips].move = {0, 0.12f * std::fabs(std::sin(w)), 0};
    pose[kHips].turn = Euler(0, 25 * std::sin(w * 0.5f), 9 * s);
    pose[kHead].turn = Euler(0, 0, -12 * s);
    pose[kLegL].turn = Euler(-18 * std::max(0.0f, s), 0, -6);
    pose[kLegR].turn = Euler(-18 * std::max(0.0f, -s), 0, 6);
  } else if (state == "Punch") {
    const float cycle = std::fmod(t, 0.7f) / 0.35f;  // a jab, then as long to draw back
    const float k = cycle < 1 ? std::sin(cycle * 3.14159265f) : 0;
    pose[kArmR].turn = Euler(-95 * k, 0, 0);
    pose[kArmL].turn = Euler(-40, 0, -10);
    pose[kHips].turn = Euler(8 * k, -20 * k, 0);
  } else if (state == "Idle") {
    const float s = std::sin(t * 2.5f);
    pose[kHips].move = {0, 0.015f * s, 0};
    pose[kArmL].turn = Euler(0, 0, -4 - 2 * s);
    pose[kArmR].turn = Euler(0, 0, 4 + 2 * s);
    pose[kHead].turn = Euler(3 * s, 0, 0);
  }
  for (int j = 0; j < kJointCount; ++j) {
    Transform* joint = _joints[j].transform.Get();
    if (!joint) continue;
    joint->SetLocalPosition(_joints[j].position + pose[j].move);
    joint->SetLocalRotation(_joints[j].rotation * pose[j].turn);
  }
}

// --- limp fall ------------------------------------------------------------------------------

void LimpFall::Awake() {
  for (int j = 0; j < Animator::kJointCount; ++j) {
    Transform* joint = FindDescendant(transform, kJointNames[j]);
    _joints[j] = {};
    if (!joint) continue;
    _joints[j].transform = Ref<Transform>(joint);
    _joints[j].restPosition = joint->LocalPosition();
    _joints[j].restRotation = joint->LocalRotation();
  }
  _animator = Ref<Animator>(GetComponent<Animator>());
  _hadAnimator = static_cast<bool>(_animator);
}

void LimpFall::Update() {
  if (_done || !_hadAnimator || _animator) return;
  if (_time < 0) {
    // Slack limbs, relative to the rest pose; the figure falls backwards, away from the
    // shot, and is lifted a little so the torso lies on the ground rather than in it.
    static const Vector3 kTurns[Animator::kJointCount] = {{-86, 0, 0},  {0, 0, 0},   {-20, 15, 0}, {-20, 0, -70},
                                                           {-20, 0, 70}, {0, 0, -14}, {0, 0, 14}};
    for (int j = 0; j < Animator::kJointCount; ++j) {
      JointFall& joint = _joints[j];
      if (!joint.transform) continue;
      joint.fromPosition = joint.transform->LocalPosition();
      joint.fromRotation = joint.transform->LocalRotation();
      joint.toPosition = joint.restPosition + (j == Animator::kBody ? Vector3{0, 0.16f, 0} : Vector3{0, 0, 0});
      joint.toRotation = joint.restRotation * Euler(kTurns[j].x, kTurns[j].y, kTurns[j].z);
    }
    _time = 0;
  }
  _time += Time::DeltaTime();
  const float p = duration > 0 ? std::clamp(_time / duration, 0.0f, 1.0f) : 1.0f;
  const float k = 1 - (1 - p) * (1 - p);  // out-quad, like every tween
  for (JointFall& joint : _joints) {
    Transform* t = joint.transform.Get();
    if (!t) continue;
    t->SetLocalPosition(joint.fromPosition + (joint.toPosition - joint.fromPosition) * k);
    t->SetLocalRotation(glm::slerp(joint.fromRotation, joint.toRotation, k));
  }
  _done = p >= 1;
}

void LimpFall::Fields(FieldVisitor& v) { v("duration", duration); }

void Animator::Fields(FieldVisitor& v) {
  v("state", state);
  v("stateTime", stateTime);
}
