// assets/project.json: the layer and tag names and the physics step, read at engine start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// Layers, tags and timing from assets/project.json.
struct ProjectSettings {
  std::vector<std::string> layers{"Default"};  ///< index = layer number
  std::vector<std::string> tags{"Untagged", "MainCamera"};
  float fixedDeltaTime = 0.02f;
  /// Reads the file; a missing file gives the defaults, a broken one throws DataError.
  static ProjectSettings Load(const std::filesystem::path& file);
  int LayerIndex(std::string_view name) const;  ///< -1 for an unknown name
};
