// Keeps the level's camera framing below the HUD's top band: the key, the robbers and the
// head are never drawn under the level pill, the counters or the buttons, at any screen
// shape or with a notch's inset pushing the band down. The world is not drawn under the
// band at all (what the camera would show there is the far distance, where a key shown on
// its timer could stand), and a backing fills it from the screen's top edge.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <vector>

class RectTransform;

class HudFraming : public Component {
 public:
  float margin = 8;  ///< canvas units of air between the band and the world below it

  /// Screen pixels from the top to the lowest edge of the band's elements plus the margin
  /// (0 with no band): what the main camera keeps clear.
  float BandBottom() const;

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  std::vector<Ref<RectTransform>> _band;  // the HUD's top row: pills, counters, buttons, bar
  Ref<RectTransform> _backing;            // optional: stretched over the screen above BandBottom()
};
