// Voice mixing. Slots are preallocated so that Mix, which runs on the audio thread, never
// allocates or frees a clip (a stopped voice drops its clip on the caller's thread).
#include "platform/sdl/AudioMixer.h"

#include <algorithm>
#include <cmath>

AudioMixer::AudioMixer(int outputRate, int maxVoices) : _outputRate(outputRate > 0 ? outputRate : 44100) {
  _voices.resize(static_cast<std::size_t>(std::max(maxVoices, 1)));
}

AudioMixer::Voice* AudioMixer::Find(int id) {
  if (id <= 0) return nullptr;
  for (Voice& v : _voices)
    if (v.id == id) return &v;
  return nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(int id) const { return const_cast<AudioMixer*>(this)->Find(id); }

int AudioMixer::Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return -1;
  Voice* slot = nullptr;
  for (Voice& v : _voices)
    if (v.id == 0) {
      slot = &v;
      break;
    }
  if (!slot) {
    // Replace the oldest one-shot; a full set of loops keeps playing and the new one waits
    // for nobody: it replaces the oldest voice of all.
    for (Voice& v : _voices)
      if (!v.loop && (!slot || v.id < slot->id)) slot = &v;
    if (!slot)
      for (Voice& v : _voices)
        if (!slot || v.id < slot->id) slot = &v;
  }
  slot->id = _nextId++;
  if (_nextId <= 0) _nextId = 1;
  slot->clip = std::move(clip);
  slot->position = 0;
  slot->loop = loop;
  slot->volume = std::clamp(volume, 0.0f, 1.0f);
  slot->pitch = std::clamp(pitch, 0.1f, 3.0f);
  return slot->id;
}

void AudioMixer::Stop(int voice) {
  if (Voice* v = Find(voice)) {
    v->id = 0;
    v->clip.reset();
  }
}

bool AudioMixer::IsPlaying(int voice) const {
  const Voice* v = Find(voice);
  return v && v->clip;
}

void AudioMixer::SetParams(int voice, float volume, float pitch, bool loop) {
  if (Voice* v = Find(voice)) {
    v->volume = std::clamp(volume, 0.0f, 1.0f);
    v->pitch = std::clamp(pitch, 0.1f, 3.0f);
    v->loop = loop;
  }
}

int AudioMixer::PlayingCount() const {
  int n = 0;
  for (const Voice& v : _voices) n += v.clip ? 1 : 0;
  return n;
}

void AudioMixer::Mix(float* out, int frames, int channels) {
  std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
  for (Voice& v : _voices) {
    if (!v.clip) continue;
    const std::vector<float>& s = v.clip->samples;
    const double size = static_cast<double>(s.size());
    const double step = static_cast<double>(v.clip->sampleRate) / _outputRate * v.pitch;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= size) {
        if (!v.loop) break;
        v.position = std::fmod(v.position, size);
      }
      auto i = static_cast<std::size_t>(v.position);
      double frac = v.position - static_cast<double>(i);
      std::size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
      float sample = static_cast<float>(s[i] + (s[j] - s[i]) * frac) * v.volume;
      for (int c = 0; c < channels; ++c) out[f * channels + c] += sample;
      v.position += step;
    }
    // A finished one-shot frees its slot at once; its clip is released here, which is
    // only a reference count drop: the registry still holds every clip.
    if (!v.loop && v.position >= size) {
      v.id = 0;
      v.clip.reset();
    }
  }
  // Soft limiter: linear below 0.6, then a smooth knee towards 1.
  for (std::size_t k = 0; k < static_cast<std::size_t>(frames) * channels; ++k) {
    float x = out[k];
    float a = std::fabs(x);
    if (a > 0.6f) out[k] = std::copysign(0.6f + 0.4f * std::tanh((a - 0.6f) / 0.4f), x);
  }
}
