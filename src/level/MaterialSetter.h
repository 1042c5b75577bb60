// Gives the stage and the water the look of the stored level: level n takes the n-th
// material of each list, and past a list's end a random one of it, drawn for the stage
// and the water separately.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <string>
#include <vector>

class MeshRenderer;

class MaterialSetter : public Component {
 public:
  /// Chooses and applies both materials (once, when created).
  void Awake() override;
  void Fields(FieldVisitor& v) override {
    v("_stageMaterials", _stageMaterials);
    v("_renderers", _renderers);
    v("_waterMaterials", _waterMaterials);
    v("_waterRend", _waterRend);
  }

  /// The position in a list of `count` materials for stored level `level`: level - 1
  /// while the list lasts (a level below 1 counts as 1), else a uniform draw of the shared
  /// random generator. `count` must be at least 1.
  static int ChooseIndex(int level, int count);

  const std::vector<std::string>& StageMaterials() const { return _stageMaterials; }
  const std::vector<std::string>& WaterMaterials() const { return _waterMaterials; }

 private:
  std::vector<std::string> _stageMaterials;  // material names, one per level in order
  std::vector<Ref<MeshRenderer>> _renderers;  // the stage's renderers
  std::vector<std::string> _waterMaterials;
  Ref<MeshRenderer> _waterRend;
};
