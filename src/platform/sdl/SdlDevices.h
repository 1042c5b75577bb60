// The SDL sound device and rumble that the window plays each frame's AudioCommands and
// HapticPulses on (SdlPlatform::Present). No SDL type leaks out: callers get the engine's
// own backend interfaces, numbered by the device.
#pragma once

#include "platform/services/Audio.h"
#include "platform/services/Services.h"

#include <memory>
#include <unordered_map>
#include <vector>

/// Opens the default audio device (SDL's audio subsystem must be initialised) and mixes
/// the engine's voices into it, in real time. Returns nullptr when there is no usable
/// device; the game then runs silent. A driver SDL_AUDIODRIVER names is used, "disk" and
/// "dummy" included (disk writes the samples to SDL_DISKAUDIOFILE).
std::unique_ptr<AudioBackend> MakeSdlAudioBackend();

/// Rumbles the first game controller that can; does nothing when there is none. Needs
/// SDL's game controller subsystem (it opens controllers lazily, on the first pulse).
std::unique_ptr<HapticsBackend> MakeSdlHapticsBackend();

/// Plays the engine's commands of a frame on `device`, whose voices are numbered its own
/// way (`deviceVoice` maps the engine's numbers to them). A voice that ran out on the
/// device is forgotten once the map grows past a few hundred.
void PlayAudioCommands(AudioBackend& device, std::unordered_map<int, int>& deviceVoice,
                       const std::vector<AudioCommand>& commands);
