// The first level's guide line: runs on the ground from under the snake to this object
// (the level puts it where the player should head), and goes with the snake.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class LineRenderer;
class Snake;

class TutorLineRenderer : public Component {
 public:
  /// Takes the line renderer of its own object; past level 1 the line is switched off.
  void Awake() override;
  /// On level 1 (or below): follows the snake, or removes this object once it is gone.
  void Update() override;
  void Fields(FieldVisitor& v) override { v("_snake", _snake); }

  LineRenderer* Line() const { return _lineRend.Get(); }

 private:
  Ref<Snake> _snake;          // the snake whose root starts the line
  Ref<LineRenderer> _lineRend;  // on this object, taken when created
};
