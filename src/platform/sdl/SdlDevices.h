// The SDL sound device and rumble that the window plays each frame's AudioCommands and
// HapticPulses on (SdlPlatform::Present). No SDL type leaks out: callers get the engine's
// own backend interfaces, numbered by the device.
#pragma once

#include "platform/services/Audio.h"
#include "platform/services/Services.h"

#include <memory>

/// Opens the default audio device (SDL's audio subsystem must be initialised) and mixes
/// the engine's voices into it. Returns nullptr when there is no usable device or the
/// driver is "dummy"; the caller then falls back to the silent backend.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend();

/// Rumbles the first game controller that can; does nothing when there is none. Needs
/// SDL's game controller subsystem (it opens controllers lazily, on the first pulse).
std::unique_ptr<HapticsBackend> MakeSdlHapticsBackend();
