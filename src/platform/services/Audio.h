// Audio as data: clips registered by name (the game synthesises its own), sources that
// play them (loop, volume, pitch), listeners. The engine's AudioBackend keeps the voices
// and hands what changed each frame to the device as AudioCommands (FrameOutput::audio):
// a window's mixer plays them, a headless run ignores them.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Mono samples in -1..1.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  float LengthSeconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }

  /// Clips are registered with the running engine (std::logic_error without one) and go
  /// with it; a later engine starts with none.
  static void Register(std::shared_ptr<const AudioClip> clip);
  /// The running engine's clip of that name, or nullptr (also without an engine).
  static std::shared_ptr<const AudioClip> Find(std::string_view name);
};

class AudioSource : public Component {
 public:
  std::string clip;  ///< name of a registered AudioClip
  bool loop = false;
  float volume = 1;  ///< 0..1
  float pitch = 1;   ///< 0.1..3, playback speed
  bool playOnAwake = false;

  /// Plays the clip from the start (an unknown clip name throws DataError).
  void Play();
  void Stop();
  bool IsPlaying() const;

  void Awake() override;
  /// Forwards changes of volume, pitch and loop to the playing voice.
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

  int backendVoice = -1;  ///< the backend's voice, -1 when not playing

 private:
  float _sentVolume = 1;  // what the backend was last told
  float _sentPitch = 1;
  bool _sentLoop = false;
};

class AudioListener : public Component {
 public:
  void Fields(FieldVisitor& v) override;
};

/// One change to the voices in a frame, in the order the game made them. The device plays
/// them; it never answers back (the engine knows from the clip's length when a voice ends).
struct AudioCommand {
  enum class Kind { Start, Stop, Params, Suspend, Resume };
  Kind kind = Kind::Start;
  int voice = -1;                          ///< Start, Stop, Params: the engine's voice number
  std::shared_ptr<const AudioClip> clip;   ///< Start
  bool loop = false;                       ///< Start, Params
  float volume = 1;                        ///< Start, Params: 0..1
  float pitch = 1;                         ///< Start, Params: 0.1..3
  bool operator==(const AudioCommand&) const = default;
};

/// Keeps the voices. Voices are numbered by the backend.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) = 0;
  virtual void Stop(int voice) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual void SetParams(int voice, float volume, float pitch, bool loop) = 0;
  /// Called once per frame with real time (the silent backend ends voices by time).
  virtual void Advance(float realSeconds) { (void)realSeconds; }
  /// The app is in the background (true) or back (false): a device stops making sound
  /// while suspended and resumes where it was. Voices keep their state.
  virtual void SetSuspended(bool suspended) { _suspended = suspended; }
  bool Suspended() const { return _suspended; }
  /// Moves the commands made since the last call to the end of `out`.
  virtual void TakeCommands(std::vector<AudioCommand>& out) { (void)out; }

 private:
  bool _suspended = false;
};
