// Makes the outline of every wallet worth more than the head read at a glance on a phone:
// a thick ring that swells and glows on a beat, instead of a thin line a player misses.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class DangerPulse : public Component {
 public:
  float width = 0.12f;   ///< world units at the ring's thinnest
  float swell = 0.6f;    ///< how much thicker it grows on the beat (0.6: 60 %)
  float period = 0.8f;   ///< seconds of real time per beat
  Color calm{0.85f, 0.1f, 0.15f, 1};
  Color glow{1, 0.35f, 0.3f, 1};

  /// The ring's width at `seconds` of real time: from `width` up to width x (1 + swell).
  float WidthAt(double seconds) const;
  /// Its colour then: `calm` at the thinnest, `glow` at the thickest.
  Color ColourAt(double seconds) const;

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;
};
