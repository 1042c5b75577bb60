#include "ui/UI.h"

#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"

REGISTER_COMPONENT(UI);

Ref<UI> UI::_instance;

UI& UI::Instance() { return *_instance; }

void UI::Awake() {
  if (_instance && _instance.Get() != this) {
    Destroy(gameObject);
    return;
  }
  _instance = Ref<UI>(this);
}

void UI::OnDestroy() {
  if (_instance.Get() == this) _instance.Reset();
}
