// Fuzz target for assets/project.json: any bytes give settings or a DataError, and
// settings that load keep the promises the engine relies on: non-empty layer and tag
// names, and a physics step in (0, 1] seconds (zero would stall every frame).
#include "FuzzFolder.h"
#include "QuietEngine.h"

#include "platform/engine/Engine.h"
#include "platform/core/Object.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietEngine();
  const auto file = fuzz::ScratchFolder() / "project.json";
  fuzz::WriteFile(file, fuzz::AsText(data, size));
  ProjectSettings settings;
  try {
    settings = ProjectSettings::Load(file);
  } catch (const DataError&) {
    return 0;
  }
  if (!(settings.fixedDeltaTime > 0 && settings.fixedDeltaTime <= 1) || !std::isfinite(settings.fixedDeltaTime))
    std::abort();
  for (const auto* names : {&settings.layers, &settings.tags})
    for (const auto& name : *names)
      if (name.empty()) std::abort();
  return 0;
}
