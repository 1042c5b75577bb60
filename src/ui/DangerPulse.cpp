/*
 * Turns real time into a beat between 0 and 1, mixes width and colour from it, and writes both to
 * every outline found that frame. No phase is stored, so all rings swell together.
 */
#include "ui/DangerPulse.h"

#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Render.h"

#include <cmath>

void DangerPulse::Fields(FieldVisitor& v) {
  v("width", width);
  v("swell", swell);
  v("period", period);
  v("calm", calm);
  v("glow", glow);
}

namespace {
// A raised cosine: with period 0.8 it gives 0 at 0 s, 1 at 0.4 s and 0 again at 0.8 s. The floor
// of 0.05 prevents division by zero.
float Beat(double seconds, float period) {
  return static_cast<float>(0.5 - 0.5 * std::cos(6.283185307 * seconds / std::max(period, 0.05f)));
}
}  // namespace

float DangerPulse::WidthAt(double seconds) const { return width * (1 + swell * Beat(seconds, period)); }

Color DangerPulse::ColourAt(double seconds) const {
  const float b = Beat(seconds, period);
  return Color{calm.r + (glow.r - calm.r) * b, calm.g + (glow.g - calm.g) * b, calm.b + (glow.b - calm.b) * b,
               calm.a + (glow.a - calm.a) * b};
}

// Real time: the beat goes on while the game is paused, as a warning should.
void DangerPulse::LateUpdate() {
  const double t = Time::UnscaledTime();
  const float w = WidthAt(t);
  const Color c = ColourAt(t);
  ScratchList<Outline*> outlines;  // a frame's walk must not allocate
  FindObjectsOfType(*outlines);
  for (Outline* outline : *outlines) {
    outline->width = w;
    outline->color = c;
  }
}
