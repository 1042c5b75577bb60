// The pause panel's sound and haptics switches: each button flips its setting (saved at
// once in the settings file) and shows its state, lit when on and dimmed and struck
// through when off.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Image;
class Text;

class SettingsToggles : public Component {
 public:
  void ToggleSound();
  void ToggleHaptics();

  void OnEnable() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  void Show();
  Ref<Image> _soundIcon;      // drawn as "speaker" or "speakerOff"
  Ref<Image> _hapticsIcon;    // drawn as "vibrate" or "vibrateOff"
  Ref<Text> _soundLabel;      // "SOUND ON" / "SOUND OFF"
  Ref<Text> _hapticsLabel;    // "VIBRATE ON" / "VIBRATE OFF"
};
