// An empty list leaves its renderers as the level authored them, so a level can vary only
// its stage or only its water.
#include "level/MaterialSetter.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"

int MaterialSetter::ChooseIndex(int level, int count) {
  // The debug level buttons can store 0 or less; those play as the first level.
  if (level < 1) level = 1;
  if (level <= count) return level - 1;
  return Random::Range(0, count);
}

void MaterialSetter::Awake() {
  const int level = PrefsWrapper::Level();
  if (!_stageMaterials.empty()) {
    const std::string& stage = _stageMaterials[ChooseIndex(level, static_cast<int>(_stageMaterials.size()))];
    for (const Ref<MeshRenderer>& renderer : _renderers) renderer->SetMaterial(stage);
  }
  if (!_waterMaterials.empty()) {
    const std::string& water = _waterMaterials[ChooseIndex(level, static_cast<int>(_waterMaterials.size()))];
    _waterRend->SetMaterial(water);
  }
}
