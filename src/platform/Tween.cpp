// The tween system: running tweens, their handles and the shortcuts that start them.
#include "platform/Tween.h"

#include "platform/GameObject.h"
#include "platform/Engine.h"
#include "platform/Transform.h"
#include "platform/UI.h"

bool Tween::IsActive() const { return false; }
// The chained calls return this same object. On a temporary, as in Tweens::Move(...).OnUpdate(f),
// the reference dies with the full expression, so keep the result as a Tween value, not as a
// reference.
Tween& Tween::OnUpdate(std::function<void()> callback) { (void)callback; return *this; }
Tween& Tween::OnComplete(std::function<void()> callback) { (void)callback; return *this; }
Tween& Tween::SetLoops(int loops) { (void)loops; return *this; }
Tween& Tween::SetUpdate(bool unscaledTime) { (void)unscaledTime; return *this; }
Tween& Tween::SetTarget(const Object& target) { (void)target; return *this; }
void Tween::Kill(bool complete) { (void)complete; }
// Returns the outer tween, not the appended one, so s.Append(a).Append(b) makes both calls on s.
Tween& Tween::Append(Tween tween) { (void)tween; return *this; }
float Tween::Duration() const { return 0; }
float Tween::Elapsed() const { return 0; }

namespace Tweens {
Tween Move(Transform&, Vector3, float) { return {}; }
Tween LocalMove(Transform&, Vector3, float) { return {}; }
Tween Rotate(Transform&, Quaternion, float) { return {}; }
Tween Rotate(Transform&, Vector3, float) { return {}; }
Tween LocalRotate(Transform&, Quaternion, float) { return {}; }
Tween LocalRotate(Transform&, Vector3, float) { return {}; }
Tween Scale(Transform&, Vector3, float) { return {}; }
Tween AnchorPos(RectTransform&, Vector2, float, bool) { return {}; }
Tween PunchScale(Transform&, Vector3, float, int, float) { return {}; }
Tween PunchPosition(Transform&, Vector3, float, int, float) { return {}; }
Tween ShakePosition(Transform&, float, float, int, float, bool, bool) { return {}; }
Tween ShakeAnchorPos(RectTransform&, float, float, int, float, bool, bool) { return {}; }
Tween To(std::function<float()>, std::function<void(float)>, float, float) { return {}; }
// A lambda getter or setter may convert to either To overload, since float and int64 convert to
// each other. The third argument then decides: 5.0f picks the float version and an std::int64_t
// this one, while a plain int or a double is ambiguous and does not compile.
Tween To(std::function<std::int64_t()>, std::function<void(std::int64_t)>, std::int64_t, float) { return {}; }
Tween Sequence() { return {}; }
int Kill(const Object&, bool) { return 0; }
// Equals 1 - (1 - t)^2, a fast start that slows to a stop: 0 gives 0, 0.5 gives 0.75, 1 gives 1. t
// is not clamped, and past 1 the curve falls again (1.5 gives 0.75).
float Ease(float t) { return t * (2 - t); }
}  // namespace Tweens

struct TweenSystem::Impl {};
TweenSystem::TweenSystem(Engine& engine) : _impl(std::make_unique<Impl>()) { (void)engine; }
// Defaulted after Impl is defined, because deleting through a unique_ptr needs the complete type.
TweenSystem::~TweenSystem() = default;
void TweenSystem::Update(float scaledDelta, float unscaledDelta) { (void)scaledDelta; (void)unscaledDelta; }
int TweenSystem::ActiveCount() const { return 0; }
