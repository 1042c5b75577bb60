// assets/project.json: the layer and tag names and the physics step, read at engine start.
#include "platform/files/ProjectSettings.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/files/JsonFieldVisitors.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

ProjectSettings ProjectSettings::Load(const std::filesystem::path& file) {
  ProjectSettings settings;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return settings;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string() + ": cannot be read");
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = scenefiles_detail::ParseWithoutDuplicateKeys(buffer.str(), file.string());
  } catch (const nlohmann::json::exception& e) {
    throw DataError(file.string() + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw DataError(file.string() + ": expected a JSON object");
  auto names = [&](const char* key, std::vector<std::string>& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (!it->is_array()) throw DataError(file.string() + ": \"" + key + "\" must be a list of names");
    out.clear();
    for (const auto& n : *it) {
      if (!n.is_string() || n.get<std::string>().empty())
        throw DataError(file.string() + ": \"" + key + "\" must hold only non-empty names");
      out.push_back(n.get<std::string>());
    }
  };
  names("layers", settings.layers);
  names("tags", settings.tags);
  if (auto it = doc.find("fixedDeltaTime"); it != doc.end()) {
    // A step far below a millisecond would make the first frame run billions of steps.
    if (!it->is_number() || it->get<double>() < 0.001 || it->get<double>() > 1)
      throw DataError(file.string() + ": \"fixedDeltaTime\" must be a number of seconds from 0.001 to 1");
    settings.fixedDeltaTime = it->get<float>();
  }
  // A key this build does not know is reported, not fatal: a newer project file should
  // still start an older build.
  for (const auto& key : doc.items())
    if (key.key() != "layers" && key.key() != "tags" && key.key() != "fixedDeltaTime")
      Debug::Log(file.string() + ": unknown setting \"" + key.key() + "\" ignored (known: layers, tags, fixedDeltaTime)");
  return settings;
}

int ProjectSettings::LayerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return -1;
}
