/*
 * Builds one audio source per table entry when the manager wakes, then plays entries by name. A
 * duplicate stops before creating sources and stays silent in Start, so the theme isn't started
 * twice.
 */
#include "flow/AudioManager.h"

#include "flow/ThemeSynthesizer.h"
#include "platform/services/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"

void AudioManager::Fields(FieldVisitor& v) { v("sounds", sounds); }

void AudioManager::Awake() {
  if (!ClaimInstance()) {
    _isDuplicate = true;
    return;
  }
  DontDestroyOnLoad(gameObject);
  // The theme is made by the game itself; it must exist before a source can play it.
  ThemeSynthesizer::EnsureRegistered();
  for (Sound& sound : sounds) {
    AudioSource& source = gameObject.AddComponent<AudioSource>();
    source.clip = sound.clip;
    source.volume = sound.volume;
    source.pitch = sound.pitch;
    source.loop = sound.loop;
    // Play goes through this reference, so each entry needs it before Start asks for the theme.
    sound.source = Ref<AudioSource>(&source);
  }
}

void AudioManager::Start() {
  if (_isDuplicate) return;
  Play(NameOf(Sounds::Theme));
}

void AudioManager::OnDestroy() {
  ReleaseInstance();
}

void AudioManager::Play(std::string_view name) {
  for (Sound& sound : sounds) {
    // Names needn't be unique; the first match wins and later ones are never reached.
    if (sound.name != name) continue;
    sound.source->Play();
    return;
  }
}
