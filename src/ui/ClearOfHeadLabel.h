// Keeps a floating pop-up ("+2" where food was eaten) off the head's digit: beside it, the
// two would read as one number ("16" and "+2" as "16+2" or "162"), and the head keeps
// moving after it ate, often into the pop-up's path.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class Text;

/// On a pop-up's root object: every frame, after the moves, its face (the child with the
/// text) is pushed sideways on the screen, away from the head's label, until the two
/// labels' boxes lie `gap` apart. The push only grows, so the pop-up never swings back.
class ClearOfHeadLabel : public Component {
 public:
  float gap = 12;  ///< pixels on a 1920-pixel-high screen, more or less on others

  void Awake() override;
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  /// World units the face stands aside from where the root carries it (+: camera right).
  float Push() const { return _push; }

 private:
  Ref<Text> _text;  // the face's, kept while it is hidden for its first frame
  float _push = 0;
};
