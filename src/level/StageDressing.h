// The scenery around the stage: a strip of shore along each side with props on it (trees,
// bushes, rocks, houses) laid out from the stage's bounds, so that a level is a place and
// not a board floating in water. What stands there is the level's look: a level file picks
// one by name ("meadow", "village", "rocky") with one line, and the looks are data too.
// The layout comes from the component's own seed, never from the game's shared random
// generator, so dressing a level changes nothing of its play.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class StageDressing : public Component {
 public:
  struct Look {
    std::string name;
    std::vector<Prefab> props;  ///< placed in turn along each side
    std::string shoreMaterial = "Ground";
    void Fields(FieldVisitor& v) {
      v("name", name);
      v("props", props);
      v("shoreMaterial", shoreMaterial);
    }
  };

  std::string look = "meadow";  ///< the name of one of `looks`
  std::vector<Look> looks;      ///< empty: the game's built-in looks
  float shoreWidth = 5;         ///< world units of shore beyond each side of the stage
  float spacing = 3.2f;         ///< world units between props along a side
  int seed = 1;

  /// The props placed (tests, the dump).
  int PropCount() const { return _placed; }
  /// The built-in looks.
  static const std::vector<Look>& DefaultLooks();

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  int _placed = 0;
};
