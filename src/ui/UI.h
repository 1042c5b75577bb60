// A main-scene singleton kept for level makers' bindings; its operations do nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"

class UI : public Component, public SceneSingleton<UI> {
 public:
  void UpdateSlider(float value) { (void)value; }
  void EnableWinUI() {}
  void EnableGameOverUI() {}
  void Awake() override;
  void OnDestroy() override;
};
