// What the screen canvases cover: the pixel rectangles of every image, slider and text
// that a screen canvas draws this frame. World labels keep out of them, so a digit never
// shows through a HUD pill ("2" on a counter reading "02") or a panel.
// Layer ui/: may include base/ and core/.
#pragma once

#include "platform/ui/UI.h"

#include <vector>

namespace UiCover {
/// Screen rectangles (pixels, y down) of what the active screen canvases draw: images that
/// show some colour and cover world labels, sliders, texts with something to say. The joystick, drawn only
/// while dragged, is left out.
std::vector<Rect> Rects();
/// True when `r` shares any area with one of `covers`.
bool Overlaps(const Rect& r, const std::vector<Rect>& covers);
}  // namespace UiCover
