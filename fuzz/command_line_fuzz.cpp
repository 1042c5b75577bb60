// Fuzz target for the tallysnake command line: the input is split at newlines into
// arguments. Any arguments give options or one UsageError; options that parse hold only
// values the run can use (scene names that reach the file system are plain identifiers).
// The seeds include each mode: a played run, --check-scenes and --verify-levels.
#include "FuzzFolder.h"

#include "app/CommandLine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::AsText(data, size);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  CommandLine cl;
  try {
    cl = CommandLine::Parse(args);
  } catch (const UsageError&) {
    return 0;
  }
  // The checks run on their own: --check-scenes takes every file, --verify-levels the
  // levels its --scene options name (none: every level). A played run always has a scene.
  if (cl.checkScenes && (cl.verifyLevels || !cl.scenes.empty() || cl.bot)) std::abort();
  if (cl.verifyLevels && (cl.seeds < 1 || cl.seeds > 1000 || cl.carried < 2 || (cl.carried & (cl.carried - 1)) != 0))
    std::abort();
  if (!cl.checkScenes && !cl.verifyLevels && cl.scenes.empty()) std::abort();
  if (cl.fps < 1 || cl.fps > 1000) std::abort();
  for (const std::string& scene : cl.scenes)
    if (!SceneManager::IsValidSceneName(scene)) std::abort();
  if (cl.screenWidth && (*cl.screenWidth < 1 || *cl.screenWidth > 16384 || !cl.screenHeight)) std::abort();
  if (!cl.recordFile.empty() && !cl.replayFile.empty()) std::abort();
  if (cl.levels && (!cl.bot || *cl.levels < 1)) std::abort();
  return 0;
}
