/*
 * Flips the stored settings and redraws the icons and labels from them. No copy of either switch
 * is kept here: Show rereads GameSettings on enable, on every update and after each press, so the
 * display follows the stored values.
 */
#include "ui/SettingsToggles.h"

#include "flow/GameSounds.h"
#include "persistence/GameSettings.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"

void SettingsToggles::Fields(FieldVisitor& v) {
  v("_soundIcon", _soundIcon);
  v("_hapticsIcon", _hapticsIcon);
  v("_soundLabel", _soundLabel);
  v("_hapticsLabel", _hapticsLabel);
}

void SettingsToggles::ToggleSound() {
  GameSettings::SetSoundOn(!GameSettings::SoundOn());
  // ApplySettings takes no argument, so the new value has to be stored before this call.
  GameSounds::ApplySettings();
  Show();
}

void SettingsToggles::ToggleHaptics() {
  GameSettings::SetHapticsOn(!GameSettings::HapticsOn());
  Show();
}

void SettingsToggles::OnEnable() { Show(); }

// Cheap, and the switches can change under the panel (another scene's toggle, a test).
void SettingsToggles::Update() { Show(); }

void SettingsToggles::Show() {
  const bool sound = GameSettings::SoundOn();
  const bool haptics = GameSettings::HapticsOn();
  // Each icon and label is optional; an unset one is skipped.
  if (_soundIcon) _soundIcon->shape = sound ? "speaker" : "speakerOff";
  if (_hapticsIcon) _hapticsIcon->shape = haptics ? "vibrate" : "vibrateOff";
  if (_soundLabel) _soundLabel->text = sound ? "SOUND ON" : "SOUND OFF";
  if (_hapticsLabel) _hapticsLabel->text = haptics ? "VIBRATE ON" : "VIBRATE OFF";
}
