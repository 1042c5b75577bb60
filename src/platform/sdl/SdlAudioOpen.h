// The one way the SDL backends open a sound device: 32-bit float stereo at kRate, mixed by
// a callback on SDL's audio thread. For platform/sdl's own files only (it names SDL types).
#pragma once

#include <SDL.h>

namespace sdl_audio {

inline constexpr int kRate = 44100;
inline constexpr int kChannels = 2;

/// Opens the current driver's default device; SDL converts to whatever the device wants.
/// 0 when it cannot (SDL_GetError says why). The device starts paused.
SDL_AudioDeviceID OpenMixDevice(SDL_AudioCallback callback, void* user);

}  // namespace sdl_audio
