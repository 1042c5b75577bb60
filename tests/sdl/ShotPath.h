// Where a picture test keeps its screenshot: in the build folder, one file per test, per
// context and per run, since the same tests also run through OpenGL ES (TALLY_GLES=1) and
// once more with their whole binary (TALLY_SHOT_TAG names that run), all at the same time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string ShotPath(const std::string& name) {
  const char* gles = std::getenv("TALLY_GLES");
  std::string suffix = gles && std::string(gles) == "1" ? "_gles" : "";
  if (const char* tag = std::getenv("TALLY_SHOT_TAG"); tag && *tag) suffix += std::string("_") + tag;
  return (std::filesystem::path(TALLY_BINARY_DIR) / (name + suffix + ".png")).string();
}
