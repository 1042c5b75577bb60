// Fuzz target for materials.json: any text gives a table or a DataError naming the file;
// a lookup in a table that loaded either finds the material or says it is unknown.
#include "FuzzFolder.h"

#include "platform/render/MaterialTable.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MaterialTable table;
  try {
    table = MaterialTable::Parse(fuzz::AsText(data, size), "fuzz.json");
  } catch (const DataError& e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) std::abort();  // the file must be named
    return 0;
  }
  for (const char* name : {"Default", "Stage1", "a", ""}) {
    try {
      const Material& m = table.Find(name);
      if (m.name != name || !table.Exists(name)) std::abort();
      for (float c : {m.color.r, m.color.g, m.color.b, m.color.a})
        if (!(c >= 0 && c <= 1)) std::abort();
    } catch (const DataError&) {
      if (table.Exists(name)) std::abort();
    }
  }
  return 0;
}
