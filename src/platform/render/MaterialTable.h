// The table of named materials behind Material::Find: parsed from a materials.json file
// ({"materials": {"Name": {"color": [r,g,b,a] or "#rrggbb", "lit": true,
// "transparent": false}}}). The shared table is read once from the assets folder.
#pragma once

#include "platform/render/Render.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class MaterialTable {
 public:
  /// Parses the file's text; `source` names it in errors. Bad JSON, a missing
  /// "materials" object, a bad colour or an unknown key throws DataError saying where.
  static MaterialTable Parse(std::string_view text, const std::string& source);
  /// Reads and parses a file; a missing file throws DataError naming it.
  static MaterialTable Load(const std::filesystem::path& file);
  /// The game's table: materials.json of the running engine's assets folder (or the
  /// source tree's), read on first use and kept.
  static const MaterialTable& Shared();

  /// The material of that name; an unknown name throws DataError naming it and the file.
  const Material& Find(std::string_view name) const;
  bool Exists(std::string_view name) const;
  std::size_t Size() const { return _materials.size(); }
  const std::string& Source() const { return _source; }

 private:
  std::string _source;
  std::map<std::string, Material, std::less<>> _materials;
};
