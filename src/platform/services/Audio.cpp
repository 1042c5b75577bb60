// Audio as data: the clip registry, the sources that hand their clips to the engine's
// AudioBackend, and the silent backend used headless, which keeps time as if it played so
// that IsPlaying answers the same with and without a sound device.
#include "platform/services/Audio.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/services/Backends.h"
#include "platform/services/ServiceState.h"

#include <algorithm>
#include <cmath>

// --- clips ------------------------------------------------------------------------------

void AudioClip::Register(std::shared_ptr<const AudioClip> clip) {
  if (!clip) throw DataError("AudioClip::Register: no clip given");
  if (clip->name.empty()) throw DataError("AudioClip::Register: a clip needs a name");
  if (clip->sampleRate <= 0)
    throw DataError("AudioClip \"" + clip->name + "\": sample rate " + std::to_string(clip->sampleRate) +
                    " must be positive");
  // Re-registering a name replaces the clip: the synthesiser may rebuild its sounds.
  auto& clips = services_internal::S().clips;
  const std::string name = clip->name;
  clips[name] = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioClip::Find(std::string_view name) {
  const ServiceState* services = services_internal::SOrNull();
  if (!services) return nullptr;
  auto it = services->clips.find(name);
  return it == services->clips.end() ? nullptr : it->second;
}

// --- sources ------------------------------------------------------------------------------

namespace {
float ClampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }
float ClampPitch(float p) { return std::clamp(p, 0.1f, 3.0f); }
}  // namespace

void AudioSource::Play() {
  std::shared_ptr<const AudioClip> found = AudioClip::Find(clip);
  if (!found)
    throw DataError("AudioSource on " + gameObject.Describe() + ": clip \"" + clip +
                    "\" is not registered (set the source's clip to a registered name)");
  AudioBackend& backend = *services_internal::S().audio;
  if (backendVoice >= 0) backend.Stop(backendVoice);
  backendVoice = backend.Start(std::move(found), loop, ClampVolume(volume), ClampPitch(pitch));
  _sentVolume = volume;
  _sentPitch = pitch;
  _sentLoop = loop;
}

void AudioSource::Stop() {
  if (backendVoice < 0) return;
  if (ServiceState* s = services_internal::SOrNull()) s->audio->Stop(backendVoice);
  backendVoice = -1;
}

bool AudioSource::IsPlaying() const {
  ServiceState* s = services_internal::SOrNull();
  if (backendVoice < 0 || !s) return false;
  return s->audio->IsPlaying(backendVoice);
}

void AudioSource::Awake() {
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::Update() {
  // Game code sets volume, pitch and loop as plain fields; the voice hears of a change
  // here, once per frame, instead of through setters the fields would need.
  if (backendVoice < 0) return;
  if (volume == _sentVolume && pitch == _sentPitch && loop == _sentLoop) return;
  AudioBackend& backend = *services_internal::S().audio;
  if (!backend.IsPlaying(backendVoice)) {
    backendVoice = -1;
    return;
  }
  backend.SetParams(backendVoice, ClampVolume(volume), ClampPitch(pitch), loop);
  _sentVolume = volume;
  _sentPitch = pitch;
  _sentLoop = loop;
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Fields(FieldVisitor& v) {
  v("clip", clip);
  v("loop", loop);
  v("volume", volume);
  v("pitch", pitch);
  v("playOnAwake", playOnAwake);
}

void AudioListener::Fields(FieldVisitor& v) { (void)v; }

// --- the silent backend ---------------------------------------------------------------------

namespace {

class SilentAudioBackend final : public AudioBackend {
 public:
  // Room for the voices a level plays at once, so that a sound in play takes no heap block.
  SilentAudioBackend() {
    _voices.reserve(64);
    _commands.reserve(64);
  }

  int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) override {
    Voice voice;
    voice.id = _nextId++;
    voice.length = clip ? clip->LengthSeconds() : 0;
    voice.loop = loop;
    voice.volume = volume;
    voice.pitch = ClampPitch(pitch);
    _voices.push_back(voice);  // ids only grow: the list stays in id order
    _commands.push_back({AudioCommand::Kind::Start, voice.id, std::move(clip), loop, volume, voice.pitch});
    return voice.id;
  }

  void Stop(int voice) override {
    auto it = Find(voice);
    if (it == _voices.end()) return;
    _voices.erase(it);
    _commands.push_back({AudioCommand::Kind::Stop, voice, nullptr, false, 0, 0});
  }

  bool IsPlaying(int voice) const override { return Find(voice) != _voices.end(); }

  void SetParams(int voice, float volume, float pitch, bool loop) override {
    auto it = Find(voice);
    if (it == _voices.end()) return;
    it->volume = volume;
    it->pitch = ClampPitch(pitch);
    it->loop = loop;
    _commands.push_back({AudioCommand::Kind::Params, voice, nullptr, loop, volume, it->pitch});
  }

  void SetSuspended(bool suspended) override {
    if (suspended == Suspended()) return;
    AudioBackend::SetSuspended(suspended);
    _commands.push_back({suspended ? AudioCommand::Kind::Suspend : AudioCommand::Kind::Resume, -1, nullptr, false, 0, 0});
  }

  void TakeCommands(std::vector<AudioCommand>& out) override {
    out.insert(out.end(), std::make_move_iterator(_commands.begin()), std::make_move_iterator(_commands.end()));
    _commands.clear();
  }

  void Advance(float realSeconds) override {
    if (!(realSeconds > 0)) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _voices.size(); ++i) {
      Voice& v = _voices[i];
      // Position in clip seconds: a pitch of 2 plays the clip twice as fast.
      v.position += realSeconds * v.pitch;
      if (v.loop) {
        if (v.length > 0) v.position = std::fmod(v.position, v.length);
      } else if (v.position >= v.length) {
        continue;  // the device's mixer ends it on its own at the same moment: no command
      }
      _voices[kept++] = v;
    }
    _voices.resize(kept);
  }

 private:
  struct Voice {
    int id = 0;
    float length = 0;    // clip seconds
    float position = 0;  // clip seconds played
    float volume = 1;
    float pitch = 1;
    bool loop = false;
  };
  template <class Self> static auto FindIn(Self& voices, int id) {
    auto it = std::lower_bound(voices.begin(), voices.end(), id, [](const Voice& v, int key) { return v.id < key; });
    return it != voices.end() && it->id == id ? it : voices.end();
  }
  std::vector<Voice>::iterator Find(int id) { return FindIn(_voices, id); }
  std::vector<Voice>::const_iterator Find(int id) const { return FindIn(_voices, id); }

  std::vector<Voice> _voices;  // playing, in id order
  std::vector<AudioCommand> _commands;
  int _nextId = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentAudioBackend() { return std::make_unique<SilentAudioBackend>(); }
