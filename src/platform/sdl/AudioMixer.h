// Mixes the playing voices into an output buffer: linear-interpolated resampling gives the
// pitch, a soft limiter keeps many voices from clipping harshly. No device here: the SDL
// backend calls Mix from its audio thread under the device lock, tests call it directly.
#pragma once

#include "platform/services/Audio.h"

#include <memory>
#include <vector>

class AudioMixer {
 public:
  /// `outputRate` in samples per second of the device.
  explicit AudioMixer(int outputRate, int maxVoices = 48);

  /// Starts a voice and returns its number (> 0). Volume is clamped to 0..1, pitch to
  /// 0.1..3. When every slot is busy the oldest one-shot voice is replaced.
  int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch);
  void Stop(int voice);
  bool IsPlaying(int voice) const;
  void SetParams(int voice, float volume, float pitch, bool loop);
  int PlayingCount() const;

  /// Overwrites `out` (frames x channels, interleaved) with the mix; every channel gets
  /// the same mono signal.
  void Mix(float* out, int frames, int channels);

 private:
  struct Voice {
    int id = 0;  // 0: free slot
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in clip samples
    bool loop = false;
    float volume = 1;
    float pitch = 1;
  };
  Voice* Find(int id);
  const Voice* Find(int id) const;
  int _outputRate;
  int _nextId = 1;
  std::vector<Voice> _voices;  // fixed size: the audio thread never allocates
};
