// The effect helper. A call before SummonEffect is the caller's mistake; it gets an error
// that says so rather than the generic missing-handle one.
#include "util/VFX.h"

#include <stdexcept>
#include <string>
#include <utility>

VFX::VFX(Prefab vfxPrefab) : _vfxPrefab(std::move(vfxPrefab)) {}

VFX& VFX::SummonEffect(Vector3 pos) {
  GameObject& copy = Instantiate(_vfxPrefab, pos, Quaternion{1, 0, 0, 0});
  ParticleSystem* ps = copy.GetComponent<ParticleSystem>();
  if (!ps) ps = copy.GetComponentInChildren<ParticleSystem>(true);
  _vfxInstantiated = Ref<GameObject>(copy);
  _ps = Ref<ParticleSystem>(ps);
  if (!ps)
    throw DataError("VFX::SummonEffect: the effect template " +
                    (_vfxPrefab.templateName.empty() ? copy.Describe() : "'" + _vfxPrefab.templateName + "'") +
                    " has no ParticleSystem; add one to its root object.");
  return *this;
}

ParticleSystem& VFX::Effect(const char* operation) const {
  if (!_ps)
    throw std::logic_error(std::string("VFX::") + operation +
                           ": no effect to act on; call SummonEffect first (or the effect has already gone).");
  return *_ps;
}

VFX& VFX::SetSartColor(Color color) {
  Effect("SetSartColor").startColor = color;
  return *this;
}

VFX& VFX::SetMaterialColor(Color color) {
  Effect("SetMaterialColor").materialColor = color;
  return *this;
}

void VFX::PlayAndDestroy() {
  ParticleSystem& ps = Effect("PlayAndDestroy");
  ps.Play();
  // The whole spawned copy goes, not only the object that carries the particles: an
  // effect whose particles sit on a child would otherwise leave its root behind.
  GameObject* spawned = _vfxInstantiated.Get();
  Destroy(spawned ? *spawned : ps.gameObject, ps.duration);
}
