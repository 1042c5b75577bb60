// What one frame gives the device it runs on, as plain data: the picture, the GUI labels,
// the sound and rumble of the frame, and how to present it. The engine never calls the
// device; the frame loop hands this to Platform::Present.
#pragma once

#include "platform/render/RenderList.h"
#include "platform/services/Audio.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

#include <string>
#include <vector>

using GuiLabel = GuiPass::LabelCommand;

struct FrameOutput {
  RenderList render;                  ///< made after LateUpdate, before the GUI pass
  std::vector<GuiLabel> gui;          ///< the OnGUI pass's labels, drawn over everything
  std::vector<AudioCommand> audio;    ///< the voices' changes of this frame, in order
  std::vector<HapticPulse> haptics;   ///< the rumbles asked for in this frame
  /// False between two scenes (the main scene is in, its level not yet: no camera): the
  /// screen keeps its last real picture.
  bool present = true;
  int targetFrameRate = 60;  ///< Application::TargetFrameRate(), for pacing
  /// Set once a callback failed (the first failure's log line): the device shows it over
  /// the game rather than leave the player in front of half a level.
  std::string errorTitle, errorMessage;
};
