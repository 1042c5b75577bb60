// Where a picture test keeps its screenshot: in the build folder, one file per test and per
// context, since the same tests also run through OpenGL ES (TALLY_GLES=1), at the same time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string ShotPath(const std::string& name) {
  const char* gles = std::getenv("TALLY_GLES");
  const std::string suffix = gles && std::string(gles) == "1" ? "_gles" : "";
  return (std::filesystem::path(TALLY_BINARY_DIR) / (name + suffix + ".png")).string();
}
