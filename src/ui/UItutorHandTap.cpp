#include "ui/UItutorHandTap.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void UItutorHandTap::Fields(FieldVisitor& v) { v("_startSacle", _startSacle); }

void UItutorHandTap::Awake() { _startSacle = transform.LocalScale(); }

void UItutorHandTap::OnEnable() {
  // An object created inactive may not have woken with its real scale yet.
  if (Math::ApproximatelyEqual(_startSacle, Vector3{0, 0, 0})) _startSacle = transform.LocalScale();
  _myseq = Tweens::Sequence();
  _myseq.Append(Tweens::Scale(transform, _startSacle * 1.35f, _time));
  _myseq.Append(Tweens::Scale(transform, _startSacle, _time));
  _myseq.SetLoops(-1);
  _myseq.SetTarget(transform);
}

// Killed without completing: the hand keeps the size it had when it was hidden.
void UItutorHandTap::OnDisable() { _myseq.Kill(false); }
