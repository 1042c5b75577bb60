// A main-scene singleton kept for level makers' bindings; its operations do nothing.
#pragma once

#include "platform/core/Component.h"

class UI : public Component {
 public:
  static UI& Instance();
  static UI* InstanceOrNull() { return _instance.Get(); }
  void UpdateSlider(float value) { (void)value; }
  void EnableWinUI() {}
  void EnableGameOverUI() {}
  void Awake() override;
  void OnDestroy() override;

 private:
  static Ref<UI> _instance;
};
