// The render data components: their fields, the named-material table read once from
// assets/materials.json, the main-camera lookup, and the particle simulation that runs in
// Update so headless runs and tests see the same particles the renderer draws.
#include "platform/render/Render.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/MaterialTable.h"
#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>

REGISTER_COMPONENT(Camera);
REGISTER_COMPONENT(MeshFilter);
REGISTER_COMPONENT(MeshRenderer);
REGISTER_COMPONENT(Light);
REGISTER_COMPONENT(LineRenderer);
REGISTER_COMPONENT(ParticleSystem);
REGISTER_COMPONENT(Outline);
REGISTER_COMPONENT(Animator);

// --- Camera -------------------------------------------------------------------------------

Camera* Camera::Main() {
  // Asked every frame by the renderer and the camera code: a tagged main camera found
  // once is kept until it goes away, and the search itself allocates nothing.
  static Ref<Camera> tagged;
  if (Camera* camera = tagged.Get())
    if (!camera->destroyMarked && camera->IsActiveAndEnabled() && camera->gameObject.CompareTag("MainCamera"))
      return camera;
  tagged.Reset();
  Camera* first = nullptr;
  for (Component* component : engine_detail::AllComponentsSnapshot()) {
    if (component->destroyMarked || !component->IsActiveAndEnabled()) continue;
    auto* camera = dynamic_cast<Camera*>(component);
    if (!camera) continue;
    if (camera->gameObject.CompareTag("MainCamera")) {
      tagged = Ref<Camera>(camera);
      return camera;
    }
    if (!first) first = camera;
  }
  return first;
}

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("nearClip", nearClip);
  v("farClip", farClip);
  v("backgroundColor", backgroundColor);
}

// --- meshes and materials ----------------------------------------------------------------

void MeshFilter::Fields(FieldVisitor& v) { v("mesh", mesh); }

void MeshRenderer::SetMaterial(std::string_view name) {
  if (materials.empty())
    materials.emplace_back(name);
  else
    materials[0] = std::string(name);
}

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
  _particles.reserve(_particles.size() + static_cast<std::size_t>(count));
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

void Animator::Play(std::string_view stateName) {
  state = std::string(stateName);
  stateTime = 0;
}

void Animator::Update() { stateTime += Time::DeltaTime(); }

void Animator::Fields(FieldVisitor& v) {
  v("state", state);
  v("stateTime", stateTime);
}
