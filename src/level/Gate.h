// The gate at the end of the food stage: two doors and the key that opens them. The key is
// hidden from the start until the level loop shows it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class GameObject;

class Gate : public Component {
 public:
  /// Shows or hides the key (hidden also means no contact).
  void SetKeyActive(bool active);
  /// Swings the doors open over 1 s: left to (0, -180, 0), right to (0, 0, 0), world Euler.
  void OpenGate();
  /// True from OpenGate on; the gate never closes again within a level.
  bool IsOpened() const { return _isOpened; }

  void Awake() override;
  void Fields(FieldVisitor& v) override {
    v("_rightDoor", _rightDoor);
    v("_leftDoor", _leftDoor);
    v.Required("_key", _key);
  }

 private:
  Ref<GameObject> _rightDoor;
  Ref<GameObject> _leftDoor;
  Ref<GameObject> _key;
  bool _isOpened = false;
};
