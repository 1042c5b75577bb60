// The current engine's World, its clocks, and the error report every callback site shares.
#include "platform/core/World.h"

#include "platform/core/ObjectCopy.h"

#include "platform/base/Log.h"
#include "platform/core/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#ifndef TALLY_ASSETS_DIR
#define TALLY_ASSETS_DIR "assets"
#endif

namespace {
World* Current() {
  const EngineContext* c = CurrentContext();
  return c ? c->world : nullptr;
}
}  // namespace

World::World() = default;
World::~World() = default;

int World::LayerIndex(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i] == name) return static_cast<int>(i);
  return -1;
}

namespace engine_internal {

World& S() {
  World* w = Current();
  if (!w) context_detail::ThrowNoEngine("the engine");
  return *w;
}

World* SOrNull() { return Current(); }

const std::filesystem::path& AssetsFolder() {
  if (const World* w = Current(); w && !w->assetsFolder.empty()) return w->assetsFolder;
  static const std::filesystem::path fallback = [] {
    const char* env = std::getenv("TALLY_ASSETS_DIR");
    return (env && *env) ? std::filesystem::path(env) : std::filesystem::path(TALLY_ASSETS_DIR);
  }();
  return fallback;
}

namespace {
// Turns an unset hook into an error that names the missing operation, instead of a bare
// std::bad_function_call.
template <class F> const F& Hook(const F& hook, const char* what) {
  if (!hook) throw std::logic_error(std::string("The engine has not set the world's hook for ") + what);
  return hook;
}
}  // namespace

void ValidateSceneFile(std::string_view sceneName) {
  Hook(S().hooks.validateScene, "checking scene files")(sceneName);
}
std::vector<GameObject*> LoadSceneFile(std::string_view sceneName, Scene& scene) {
  return Hook(S().hooks.loadScene, "loading scene files")(sceneName, scene);
}
std::vector<GameObject*> CopyTemplate(std::string_view templateName, Scene& scene) {
  return Hook(S().hooks.instantiateTemplate, "copying templates")(templateName, scene);
}
std::vector<GameObject*> CopyObject(const GameObject& original, Scene& scene) {
  return engine_detail::CopyDormant(original, scene);
}

void Report(const Component* c, const char* callback, std::exception_ptr error) {
  std::string what;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception that is not a std::exception";
  }
  std::string line = std::string("Exception in ") + callback;
  if (c) line += " of " + c->Describe();
  line += ": " + what;
  // Where the object was authored, so that a level maker knows which file to open.
  if (c && c->gameObject.sourceFile && !c->gameObject.sourceFile->empty()) {
    const GameObject& o = c->gameObject;
    line += " (object from " + *o.sourceFile + (o.sceneId.empty() ? "" : ", id \"" + o.sceneId + "\"") + ")";
  }
  std::replace(line.begin(), line.end(), '\n', ' ');  // one line in the log
  Debug::Log(line);
  World* w = Current();
  if (w && !w->tearingDown && w->reportedErrors++ == 0) w->firstErrorLine = line;
  if (w && w->strict && !w->strictError && !w->tearingDown) w->strictError = error;
}

}  // namespace engine_internal

// Without an engine the screen is the game's reference portrait size.
int Screen::Width() {
  const World* w = Current();
  return w ? w->screenWidth : 1080;
}
int Screen::Height() {
  const World* w = Current();
  return w ? w->screenHeight : 1920;
}

ScreenInsets Screen::SafeInsets() {
  const World* world = Current();
  if (!world) return {};
  ScreenInsets in = world->safeInsets;
  // Insets larger than the screen (a bad --insets, a rotated phone reporting stale ones)
  // would turn the canvas inside out; keep at least a pixel of safe area.
  auto fit = [](int& a, int& b, int size) {
    a = std::max(a, 0);
    b = std::max(b, 0);
    if (a + b >= size) {
      const int room = std::max(size - 1, 0);
      const int total = a + b;
      a = total > 0 ? static_cast<int>(static_cast<long long>(a) * room / total) : 0;
      b = std::min(b, room - a);
    }
  };
  fit(in.top, in.bottom, world->screenHeight);
  fit(in.left, in.right, world->screenWidth);
  return in;
}

float Screen::Dpi() {
  const World* w = Current();
  return w ? w->dpi : 0.0f;
}
