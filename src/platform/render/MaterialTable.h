// The table of named materials behind Material::Find: parsed from a materials.json file
// ({"materials": {"Name": {"color": [r,g,b,a] or "#rrggbb", "lit": true,
// "transparent": false}}}). The running engine's table comes from its MaterialLibrary.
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
  /// The game's table: the running engine's (see MaterialLibrary), or without an engine
  /// the source tree's materials.json.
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

/// Which table the running engine reads: materials.json of its assets folder, read at the
/// engine's first use of a material. Tables never change once parsed and are kept for the
/// life of the program by folder and content, so a Material reference stays valid after
/// its engine ends, and a file changed between two engines is read afresh by the second.
/// Each engine owns one; MaterialTable::Shared reads the current engine's.
class MaterialLibrary {
 public:
  explicit MaterialLibrary(std::filesystem::path assetsFolder);
  ~MaterialLibrary();
  MaterialLibrary(const MaterialLibrary&) = delete;
  MaterialLibrary& operator=(const MaterialLibrary&) = delete;
  /// The table, read on the first call; a missing or broken file throws DataError (and
  /// is tried again on the next call).
  const MaterialTable& Table();

 private:
  std::filesystem::path _folder;
  const MaterialTable* _table = nullptr;
};
