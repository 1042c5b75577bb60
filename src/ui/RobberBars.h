// The shoot-out's read-out: over every robber still standing, a health bar that falls with
// each hit and, under it, how far it still has to run to the snake. Copies of one hidden
// bar on the HUD, placed each frame where the robber's head is on the screen.
//
// Robbers that bunch would pile their read-outs into one unreadable heap, so read-outs
// that would touch join one row: the bars side by side in the robbers' order across the
// screen (the left bar is the left robber's), above the highest of them, narrowed only
// when the row would not fit the canvas, and a single run line, the one of the robber
// nearest to the snake, since that one decides how close the run is.
#pragma once

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class RectTransform;
class Robber;

class RobberBars : public Component {
 public:
  float above = 2.3f;       ///< world units above a robber's feet, at its scale
  Vector2 offset{0, 40};    ///< canvas units from there, y up
  float margin = 20;
  float gap = 16;           ///< canvas units kept clear between read-outs
  float narrowest = 60;     ///< canvas units: a bar in a crowded row never gets thinner

  /// The bars now shown, in the order of FindObjectsOfType<Robber>().
  const std::vector<Ref<RectTransform>>& Bars() const { return _bars; }
  /// What the run line says for `metres` still to run: "5 m to go".
  static std::string RunLine(float metres);

  /// Where one robber's read-out wants to be: its bar's centre (canvas units from the
  /// canvas centre, y up, not yet kept inside it) and the metres its run has left.
  struct Wanted {
    Vector2 at;
    float metres = 0;
  };
  /// Where it goes: the bar's centre and width, and whether its run line shows.
  struct Placed {
    Vector2 at;
    float width = 0;
    bool runShown = false;
  };
  /// The sizes a layout works with, in canvas units.
  struct Shape {
    Vector2 bar{200, 28};
    Vector2 run{320, 56};  ///< the run line's box, centred under its bar
    float runDrop = 4;     ///< from the bar's lower edge to the run line's top
    Vector2 half{540, 960};  ///< the canvas's half size, less the margin
    float gap = 16;
    float narrowest = 60;
  };
  /// Lays out `wanted` into `placed` (same order) so that no two read-outs touch.
  /// `group` is working room, kept by the caller so that a frame allocates nothing.
  static void Layout(const std::vector<Wanted>& wanted, const Shape& shape, std::vector<Placed>& placed,
                     std::vector<int>& group);

  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<RectTransform> _template;  // a hidden bar: a Slider, and a Text child for the run
  std::vector<Ref<RectTransform>> _bars;
  std::vector<Wanted> _wanted;
  std::vector<Placed> _placed;
  std::vector<int> _group;
  std::vector<Robber*> _shownRobbers;
};
