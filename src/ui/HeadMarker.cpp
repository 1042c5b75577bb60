#include "ui/HeadMarker.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/core/Time.h"
#include "snake/Snake.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartEntity.h"

#include <cmath>

void HeadMarker::Fields(FieldVisitor& v) {
  v("_crownTemplate", _crownTemplate);
  v("height", height);
  v("bob", bob);
  v("spin", spin);
}

// After the frame's moves and growths, so that the crown sits on this frame's head.
void HeadMarker::LateUpdate() {
  Snake* snake = FindObjectOfType<Snake>();
  SnakePartEntity* head = nullptr;
  // At the finish the eater is gone and the head is parked close to the camera: the crown
  // would stand large over the robbers and the coins in flight, and the head no longer
  // needs finding.
  const SnakeMoneyEater* eater = snake ? snake->GetComponent<SnakeMoneyEater>() : nullptr;
  const bool eating = eater && !eater->DestroyMarked();
  if (snake && eating && !snake->SnakeParts().empty()) {
    head = &snake->GetMainPart();
    if (!head->gameObject.ActiveInHierarchy() || head->gameObject.IsDestroyMarked()) head = nullptr;
  }
  if (!head) {
    if (_crown && _crown->ActiveSelf()) _crown->SetActive(false);
    return;
  }
  if (!_crown) {
    // Spawned into the active scene, the level: it goes with the level.
    _crown = Ref<GameObject>(&Instantiate(_crownTemplate, head->transform.Position(), Quaternion{1, 0, 0, 0}));
  }
  if (!_crown->ActiveSelf()) _crown->SetActive(true);
  const float scale = head->transform.LossyScale().y;
  const float t = static_cast<float>(Time::TimeSinceStart());
  _crown->transform.SetPosition(head->transform.Position() +
                                Vector3{0, height * scale + bob * std::sin(t * 3.0f), 0});
  _crown->transform.SetLocalScale(Vector3{scale, scale, scale});
  _crown->transform.SetEulerAngles({0, std::fmod(t * spin, 360.0f), 0});
}
