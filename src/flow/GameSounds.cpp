/*
 * Plays short effects through a fixed ring of audio sources, so that several can sound at once.
 * The static calls find the live instance themselves and do nothing audible without one, or while
 * sound is switched off. EventNames is the master list: it validates names, and its order gives
 * the index into the play counts. Awake has to size the counts and create the sources before an
 * effect can play.
 */
#include "flow/GameSounds.h"

#include "flow/AudioManager.h"
#include "flow/SfxSynthesizer.h"
#include "persistence/GameSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/services/Audio.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

void GameSounds::Fields(FieldVisitor& v) {
  v("volume", volume);
  v("mergePitchStep", mergePitchStep);
  v("maxMergePitch", maxMergePitch);
  v("voices", voices);
  // Checked just while loading. Zero voices would leave no source, and PlayClip would then drop
  // every effect.
  if (v.IsLoading() && (voices < 1 || voices > 16))
    throw DataError("GameSounds: field 'voices' is " + std::to_string(voices) + "; it must lie within 1 to 16");
}

const std::vector<std::string_view>& GameSounds::EventNames() {
  static const std::vector<std::string_view> names = {"Eat",       "Merge",      "Key",    "Gate",   "RoadEnter",
                                                      "Shot",      "RobberHit",  "RobberDown", "Death", "Win",
                                                      "Fail",      "Diamond",    "Button", "Finish", "LevelStart",
                                                      "TailTaken"};
  return names;
}

void GameSounds::Awake() {
  // The same object carries the audio manager: a second copy goes with it.
  if (!ClaimInstance()) {
    _isDuplicate = true;
    return;
  }
  SfxSynthesizer::EnsureRegistered();
  // Must precede the two settings reads below, or they could act on values kept from the previous
  // run.
  GameSettings::Reset();  // a new run reads the player's switches afresh
  _counts.assign(EventNames().size(), 0);
  for (int i = 0; i < voices; ++i) _sources.emplace_back(&gameObject.AddComponent<AudioSource>());
  GameSettings::HapticsOn();  // hands the haptics switch to the service
  ApplySettings();            // before the theme starts: a muted game starts muted
}

void GameSounds::OnDestroy() {
  ReleaseInstance();
}

void GameSounds::Play(std::string_view event, float pitch) {
  // The name is checked before the instance and the sound switch, so a misspelt event throws even
  // in a muted game.
  if (std::find(EventNames().begin(), EventNames().end(), event) == EventNames().end())
    throw std::invalid_argument("GameSounds: no sound event \"" + std::string(event) + "\"");
  GameSounds* self = InstanceOrNull();
  if (!self || !GameSettings::SoundOn()) return;
  self->PlayClip(event, pitch);
}

void GameSounds::PlayMerge(int step) {
  GameSounds* self = InstanceOrNull();
  // Twelve semitones double the pitch: with mergePitchStep 2, step 3 is 6 semitones and about
  // 1.41, step 6 is 2.0 before the cap. Negative steps count as 0 and give the plain pitch of 1.
  const float semitones = self ? self->mergePitchStep * static_cast<float>(std::max(step, 0)) : 0;
  const float cap = self ? self->maxMergePitch : 2.0f;
  Play("Merge", std::min(cap, std::pow(2.0f, semitones / 12.0f)));
}

// The two kinds of sound are muted differently. The manager's sources merely drop to volume 0 and
// get their table volume back later, so the theme needs no restart; effects are stopped outright.
void GameSounds::ApplySettings() {
  const bool on = GameSettings::SoundOn();
  if (AudioManager* manager = AudioManager::InstanceOrNull())
    for (Sound& sound : manager->sounds)
      if (sound.source) sound.source->volume = on ? sound.volume : 0.0f;
  if (GameSounds* self = InstanceOrNull())
    for (const Ref<AudioSource>& source : self->_sources)
      if (source && !on) source->Stop();
}

void GameSounds::PlayClip(std::string_view event, float pitch) {
  if (_sources.empty()) return;
  AudioSource& source = *_sources[_next];
  // The ring wraps: with 3 voices the fourth effect takes source 0 again, whatever it is still
  // playing.
  _next = (_next + 1) % _sources.size();
  source.clip = "Sfx" + std::string(event);
  source.volume = volume;
  source.pitch = std::clamp(pitch, 0.1f, 3.0f);
  source.loop = false;
  source.Play();
  const auto& names = EventNames();
  // Play has already validated the name; an unknown one would index past the end of the counts.
  ++_counts[static_cast<std::size_t>(std::find(names.begin(), names.end(), event) - names.begin())];
}

// Counts effects actually started, so calls made while sound was off are not included; unknown
// names give 0.
int GameSounds::PlayCount(std::string_view event) const {
  const auto& names = EventNames();
  const auto it = std::find(names.begin(), names.end(), event);
  return it == names.end() ? 0 : _counts[static_cast<std::size_t>(it - names.begin())];
}
