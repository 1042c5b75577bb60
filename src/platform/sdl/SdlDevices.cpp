// Sound through SDL's audio callback and rumble through SDL's game controllers. Every call
// from the game's thread takes the device lock so the callback sees whole voice updates.
#include "platform/sdl/SdlDevices.h"

#include "platform/sdl/AudioMixer.h"
#include "platform/sdl/SdlAudioOpen.h"

#include <SDL.h>

#include <cstring>
#include <string_view>

namespace {

using sdl_audio::kChannels;
using sdl_audio::kRate;

/// What the audio thread touches; lives on the heap so its address is known before the
/// device opens.
struct MixState {
  AudioMixer mixer{kRate};
};

void MixCallback(void* user, Uint8* stream, int length) {
  int frames = length / static_cast<int>(sizeof(float) * kChannels);
  static_cast<MixState*>(user)->mixer.Mix(reinterpret_cast<float*>(stream), frames, kChannels);
}

class SdlAudioBackend final : public AudioBackend {
 public:
  SdlAudioBackend(SDL_AudioDeviceID device, std::unique_ptr<MixState> state)
      : _device(device), _state(std::move(state)) {
    SDL_PauseAudioDevice(_device, 0);
  }
  ~SdlAudioBackend() override { SDL_CloseAudioDevice(_device); }

  int Start(std::shared_ptr<const AudioClip> clip, bool loop, float volume, float pitch) override {
    Lock lock(_device);
    return _state->mixer.Start(std::move(clip), loop, volume, pitch);
  }
  void Stop(int voice) override {
    Lock lock(_device);
    _state->mixer.Stop(voice);
  }
  bool IsPlaying(int voice) const override {
    Lock lock(_device);
    return _state->mixer.IsPlaying(voice);
  }
  void SetParams(int voice, float volume, float pitch, bool loop) override {
    Lock lock(_device);
    _state->mixer.SetParams(voice, volume, pitch, loop);
  }
  // A paused device stops calling the mixer, so every voice holds its place until the
  // app comes back.
  void SetSuspended(bool suspended) override {
    AudioBackend::SetSuspended(suspended);
    SDL_PauseAudioDevice(_device, suspended ? 1 : 0);
  }

 private:
  struct Lock {
    explicit Lock(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
    ~Lock() { SDL_UnlockAudioDevice(device); }
    SDL_AudioDeviceID device;
  };
  SDL_AudioDeviceID _device;
  std::unique_ptr<MixState> _state;
};

class SdlHapticsBackend final : public HapticsBackend {
 public:
  ~SdlHapticsBackend() override {
    if (_controller) SDL_GameControllerClose(_controller);
  }
  void Pulse(bool heavy) override {
    if (!Open()) return;
    if (heavy)
      SDL_GameControllerRumble(_controller, 0xC000, 0xFFFF, 120);
    else
      SDL_GameControllerRumble(_controller, 0x3000, 0x6000, 40);
  }

 private:
  bool Open() {
    if (_controller && SDL_GameControllerGetAttached(_controller)) return true;
    if (_controller) {
      SDL_GameControllerClose(_controller);
      _controller = nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (c && SDL_GameControllerHasRumble(c)) {
        _controller = c;
        return true;
      }
      if (c) SDL_GameControllerClose(c);
    }
    return false;
  }
  SDL_GameController* _controller = nullptr;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend() {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) return nullptr;
  // SDL uses its dummy and disk drivers only when SDL_AUDIODRIVER names them, so one in
  // use was asked for (disk: to record the sound, as SDL_DISKAUDIOFILE says): honoured.
  if (!SDL_GetCurrentAudioDriver()) return nullptr;
  auto state = std::make_unique<MixState>();
  SDL_AudioDeviceID device = sdl_audio::OpenMixDevice(&MixCallback, state.get());
  if (device == 0) return nullptr;
  return std::make_unique<SdlAudioBackend>(device, std::move(state));
}

SDL_AudioDeviceID sdl_audio::OpenMixDevice(SDL_AudioCallback callback, void* user) {
  SDL_AudioSpec want, have;
  std::memset(&want, 0, sizeof want);
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = callback;
  want.userdata = user;
  // No allowed changes: SDL converts to whatever the device wants.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

std::unique_ptr<HapticsBackend> MakeSdlHapticsBackend() { return std::make_unique<SdlHapticsBackend>(); }

void PlayAudioCommands(AudioBackend& device, std::unordered_map<int, int>& deviceVoice,
                       const std::vector<AudioCommand>& commands) {
  for (const AudioCommand& c : commands) {
    switch (c.kind) {
      case AudioCommand::Kind::Start: deviceVoice[c.voice] = device.Start(c.clip, c.loop, c.volume, c.pitch); break;
      case AudioCommand::Kind::Stop:
        if (auto it = deviceVoice.find(c.voice); it != deviceVoice.end()) {
          device.Stop(it->second);
          deviceVoice.erase(it);
        }
        break;
      case AudioCommand::Kind::Params:
        if (auto it = deviceVoice.find(c.voice); it != deviceVoice.end())
          device.SetParams(it->second, c.volume, c.pitch, c.loop);
        break;
      case AudioCommand::Kind::Suspend: device.SetSuspended(true); break;
      case AudioCommand::Kind::Resume: device.SetSuspended(false); break;
    }
  }
  // Voices that ran out end on the device without a word from the engine.
  if (deviceVoice.size() > 256)
    for (auto it = deviceVoice.begin(); it != deviceVoice.end();)
      it = device.IsPlaying(it->second) ? std::next(it) : deviceVoice.erase(it);
}
