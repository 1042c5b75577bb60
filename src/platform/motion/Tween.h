// Tweens: values animated over time with one ease for everything (out-quad). A Tween is a
// small handle; the engine's TweenSystem owns the running tweens and advances them in the
// frame's tween step (scaled ones by DeltaTime, unscaled ones by real time). A tween whose
// target object is destroyed is killed at once. A tween of duration 0 applies its end
// value at the next tween update.
//
//   Tweens::PunchScale(part.transform, part.transform.LocalScale() * 0.5f, 0.2f, 0, 0);
//   Tweens::AnchorPos(rect, {0, 0}, 0.25f).SetUpdate(true);   // runs while paused
//   auto seq = Tweens::Sequence(); seq.Append(Tweens::Scale(t, big, 0.5f)); seq.SetLoops(-1);
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

class Transform;

class Tween {
 public:
  Tween() = default;
  /// Still running (not completed, not killed).
  bool IsActive() const;
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);
  /// Number of loops (1 = play once), or -1 for endless; each loop restarts from the start
  /// values taken when the tween first ran. A tween of duration 0 completes at its first
  /// update whatever its loops. Ignored on a tween inside a sequence (the sequence loops).
  Tween& SetLoops(int loops);
  /// true: advance on unscaled (real) time, so it runs at time scale 0. Inside a sequence
  /// the sequence's clock rules.
  Tween& SetUpdate(bool unscaledTime);
  /// Kills the tween when `target` is destroyed (set automatically by the shortcuts).
  Tween& SetTarget(const Object& target);
  /// Stops it; with `complete` the end value is applied and OnComplete runs first.
  void Kill(bool complete = false);
  /// Sequences only: plays `tween` after the ones appended before it. The appended tween
  /// is then driven by the sequence (its OnUpdate/OnComplete still run; killing it skips
  /// it). An empty sequence waits for its first tween. Appending to anything but a
  /// sequence, or appending a sequence, throws std::logic_error; stale handles are ignored.
  Tween& Append(Tween tween);
  float Duration() const;  ///< seconds (a sequence: the sum of its parts)
  float Elapsed() const;   ///< seconds into the current loop

  bool operator==(const Tween&) const = default;
  std::uint32_t Id() const { return _id; }

 private:
  friend class TweenSystem;
  friend class TweenFactory;
  Tween(std::uint32_t id, std::uint32_t generation) : _id(id), _generation(generation) {}
  std::uint32_t _id = 0;
  std::uint32_t _generation = 0;
};

/// The shortcuts that start tweens. Durations in seconds; the ease is out-quad. Start values
/// are taken at the tween's first update (inside a sequence: when its turn comes).
/// A tween started during the tween step itself first runs in the next one.
namespace Tweens {
Tween Move(Transform& target, Vector3 endWorldPosition, float duration);
Tween LocalMove(Transform& target, Vector3 endLocalPosition, float duration);
/// To a world rotation, by the shortest way.
Tween Rotate(Transform& target, Quaternion endWorldRotation, float duration);
Tween Rotate(Transform& target, Vector3 endWorldEulerDegrees, float duration);
Tween LocalRotate(Transform& target, Quaternion endLocalRotation, float duration);
Tween LocalRotate(Transform& target, Vector3 endLocalEulerDegrees, float duration);
Tween Scale(Transform& target, Vector3 endLocalScale, float duration);
/// Swings the local scale towards start + punch and back, `vibrato` oscillations per
/// second, `elasticity` (0..1) how far it swings back past the start; ends at the start.
/// With vibrato 0 and elasticity 0 it swells once to the punch and returns.
Tween PunchScale(Transform& target, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchPosition(Transform& target, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
/// Random shakes of the local position (units of the parent's space) by up to `strength`,
/// `vibrato` shakes per second, `randomness` degrees (0..180) of direction change,
/// optional snapping to whole numbers, optional fade-out; ends at the start value.
Tween ShakePosition(Transform& target, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true);
/// From where `target` is now onto `destination`, following it while it moves: each update
/// sets the world position to P0 + (destination - P0) x p, P0 the position when the tween
/// is made (not at its first update) and p the eased progress. If the destination goes
/// first, the target stays where it is. Made, moved and ended without a heap block.
Tween MoveOnto(Transform& target, Transform& destination, float duration);
/// A value through a getter and a setter, from the getter's value at the start to `end`.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<std::int64_t()> getter, std::function<void(std::int64_t)> setter, std::int64_t end,
         float duration);
namespace tween_detail {
/// A float setter kept inside the tween's own record: a plain function that calls a small
/// trivially copyable callable stored in place (a lambda capturing a pointer or a
/// reference), or one behind a std::function when it does not fit. A step then calls it
/// without reaching for memory of its own or through std::function's manager.
struct FloatSetter {
  static constexpr std::size_t kInline = 16;
  void (*call)(const void* storage, float value) = nullptr;
  alignas(8) unsigned char storage[kInline];

  template <class F> static constexpr bool kFitsInline =
      sizeof(F) <= kInline && alignof(F) <= 8 && std::is_trivially_copyable_v<F> &&
      std::is_trivially_destructible_v<F> && !std::is_pointer_v<F>;  // a null function pointer must still be refused
  template <class F>
    requires kFitsInline<F>
  static FloatSetter Inline(const F& f) {
    FloatSetter s;
    ::new (static_cast<void*>(s.storage)) F(f);
    s.call = [](const void* p, float v) { (*static_cast<const F*>(p))(v); };
    return s;
  }
};
Tween FloatTo(std::function<float()> getter, FloatSetter setter, float end, float duration);
}  // namespace tween_detail

/// Lambdas pick the overload by what their getter returns (floating point or integer), so
/// `Tweens::To([&] { return p; }, [&](float v) { p = v; }, 1, 0.2f)` is not ambiguous.
template <class Getter, class Setter>
  requires std::is_floating_point_v<std::invoke_result_t<Getter&>>
Tween To(Getter getter, Setter setter, float end, float duration) {
  if constexpr (tween_detail::FloatSetter::kFitsInline<Setter>)
    return tween_detail::FloatTo(std::function<float()>(std::move(getter)), tween_detail::FloatSetter::Inline(setter),
                                 end, duration);
  else
    return To(std::function<float()>(std::move(getter)), std::function<void(float)>(std::move(setter)), end,
              duration);
}
template <class Getter, class Setter>
  requires std::is_integral_v<std::invoke_result_t<Getter&>>
Tween To(Getter getter, Setter setter, std::int64_t end, float duration) {
  return To(std::function<std::int64_t()>(std::move(getter)), std::function<void(std::int64_t)>(std::move(setter)),
            end, duration);
}
/// An empty sequence that plays by itself as tweens are appended.
Tween Sequence();
/// Kills every tween whose target is `target` (for a GameObject: also its components,
/// e.g. its transform); returns how many.
int Kill(const Object& target, bool complete = false);
/// The default ease: out-quad, t in 0..1.
float Ease(float t);

/// For the UI layer, whose RectTransform the anchored-position tweens move (AnchorPos,
/// ShakeAnchorPos in UI.h): it starts them through these; the world's hooks name the
/// field they move.
namespace tween_detail {
Tween AnchorTween(Object& target, Vector2 endAnchoredPosition, float duration, bool snapping);
Tween ShakeAnchorTween(Object& target, float duration, float strength, int vibrato, float randomness, bool snapping,
                       bool fadeOut);
}  // namespace tween_detail
}  // namespace Tweens

/// The running tweens of the engine (Engine::Tweens()). The engine makes one and it is the
/// current one until it is destroyed.
class TweenSystem {
 public:
  TweenSystem();
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;
  /// The running engine's tweens, or nullptr.
  static TweenSystem* Current();
  /// The frame's tween step.
  void Update(float scaledDelta, float unscaledDelta);
  int ActiveCount() const;
  /// Tweens made since the system began (sequences and their parts included).
  long long MadeCount() const;

  struct Impl;
  Impl& Internal() { return *_impl; }

 private:
  std::unique_ptr<Impl> _impl;
};
