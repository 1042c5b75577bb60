// Scenes and the scene manager: requests made during a frame take effect at its end
// (unloads, then loads in request order); a load creates the objects dormant through the
// scene-file loader and wakes them once all of them exist.
#include "platform/core/Scene.h"

#include "platform/core/World.h"

#include <algorithm>
#include <stdexcept>

namespace {

using engine_internal::S;

void CheckSceneName(std::string_view name) {
  if (!SceneManager::IsValidSceneName(name))
    throw DataError("Scene name \"" + std::string(name) +
                    "\" refused: scene names are plain identifiers (letters, digits, _), looked up under "
                    "assets/scenes/");
}

Scene* NextLoadedAfter(size_t index) {
  World& st = S();
  for (size_t i = index; i < st.scenes.size(); ++i)
    if (st.scenes[i]->IsLoaded()) return st.scenes[i].get();
  for (size_t i = 0; i < std::min(index, st.scenes.size()); ++i)
    if (st.scenes[i]->IsLoaded()) return st.scenes[i].get();
  return nullptr;
}

// Destroys every object of the scene (OnDisable/OnDestroy) and forgets the scene.
void UnloadNow(Scene& scene) {
  World& st = S();
  // Callbacks could create objects in the dying scene; go round until it is empty.
  for (int round = 0; round < 16; ++round) {
    std::vector<GameObject*> roots = scene.RootObjects();
    if (roots.empty()) break;
    for (GameObject* root : roots) engine_internal::Kill(*root);
    engine_internal::PurgeDead(false);
  }
  auto it = std::find_if(st.scenes.begin(), st.scenes.end(), [&](auto& s) { return s.get() == &scene; });
  if (it == st.scenes.end()) return;
  size_t index = static_cast<size_t>(it - st.scenes.begin());
  std::unique_ptr<Scene> gone = std::move(*it);
  st.scenes.erase(it);
  if (st.active == gone.get()) st.active = NextLoadedAfter(index);
}

}  // namespace

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> out;
  for (const auto& o : _objects)
    if (o && !GameObject::Internal::Dead(*o) && !o->transform.Parent()) out.push_back(o.get());
  return out;
}

Scene::Scene(std::string name, int id) : _name(std::move(name)), _id(id) {}

Scene::~Scene() = default;

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  CheckSceneName(name);
  engine_internal::ValidateSceneFile(name);  // a broken file fails here, where it was asked for
  S().loadRequests.push_back({std::string(name), mode});
}

void SceneManager::UnloadScene(std::string_view name) {
  if (Scene* scene = GetSceneByName(name)) Scene::Internal::UnloadRequested(*scene) = true;
}

Scene& SceneManager::GetActiveScene() {
  engine_internal::EnsureActiveScene();
  return *S().active;
}

void SceneManager::SetActiveScene(Scene& scene) {
  World& st = S();
  if (&scene == st.keepScene.get() || !scene.IsLoaded())
    throw std::invalid_argument("SetActiveScene: scene '" + scene.Name() +
                                "' is not loaded (a requested load completes at the end of the frame)");
  st.active = &scene;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : S().scenes)
    if (s->IsLoaded() && s->Name() == name) return s.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  for (const auto& s : S().scenes)
    if (s->IsLoaded()) out.push_back(s.get());
  return out;
}

void SceneManager::MoveGameObjectToScene(GameObject& object, Scene& scene) {
  World& st = S();
  if (&scene != st.keepScene.get() && !scene.IsLoaded())
    throw std::invalid_argument("MoveGameObjectToScene: scene '" + scene.Name() + "' is not loaded");
  if (object.transform.Parent()) object.transform.SetParent(nullptr, true);
  engine_internal::MoveSubtreeToScene(object, scene);
}

bool SceneManager::IsValidSceneName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

namespace engine_internal {

void LoadSceneOutsideFrame(std::string_view name, LoadSceneMode mode,
                           const std::function<void(const std::vector<GameObject*>&)>& beforeWake) {
  World& st = S();
  // Inside a frame the lists being walked would lose objects under the walker's feet.
  if (st.inFrame)
    throw std::logic_error("LoadSceneNow(\"" + std::string(name) +
                           "\") was called inside a frame; use SceneManager::LoadScene there");
  CheckSceneName(name);
  ValidateSceneFile(name);
  LoadNow(std::string(name), mode, beforeWake);
  // Outside a frame there is no end of frame to rethrow at: a strict engine fails here.
  if (st.strictError && !st.inFrame) {
    std::exception_ptr error = st.strictError;
    st.strictError = nullptr;
    std::rethrow_exception(error);
  }
}

void EnsureActiveScene() {
  World& st = S();
  if (st.active) return;
  st.active = NextLoadedAfter(0);
  if (st.active) return;
  // Nothing is loaded: new objects still need a home, as in an empty project.
  st.scenes.push_back(Scene::Internal::Make("Untitled", st.nextSceneId++));
  Scene::Internal::Loaded(*st.scenes.back()) = true;
  st.active = st.scenes.back().get();
}

void LoadNow(const std::string& name, LoadSceneMode mode,
             const std::function<void(const std::vector<GameObject*>&)>& beforeWake) {
  World& st = S();
  if (mode == LoadSceneMode::Single) {
    std::vector<Scene*> all;
    for (const auto& s : st.scenes) all.push_back(s.get());
    for (Scene* s : all) UnloadNow(*s);
  }
  st.scenes.push_back(Scene::Internal::Make(name, st.nextSceneId++));
  Scene& scene = *st.scenes.back();
  std::vector<GameObject*> created;
  try {
    created = LoadSceneFile(name, scene);
  } catch (...) {
    // Nothing of a broken load stays behind.
    UnloadNow(scene);
    EnsureActiveScene();
    throw;
  }
  Scene::Internal::Loaded(scene) = true;
  if (mode == LoadSceneMode::Single || !st.active || !st.active->IsLoaded()) st.active = &scene;
  Clock().levelLoadTime = Clock().time;
  if (beforeWake) beforeWake(created);
  engine_detail::WakeObjects(created);
}

void ProcessSceneRequests() {
  World& st = S();
  std::vector<Scene*> leaving;
  for (const auto& s : st.scenes)
    if (Scene::Internal::UnloadRequested(*s)) leaving.push_back(s.get());
  for (Scene* s : leaving) UnloadNow(*s);
  if (!st.loadRequests.empty()) {
    std::vector<World::LoadRequest> requests;
    requests.swap(st.loadRequests);  // loads asked for while waking wait for the next frame
    for (const auto& r : requests) {
      try {
        LoadNow(r.name, r.mode);
      } catch (...) {
        Report(nullptr, ("loading scene \"" + r.name + "\"").c_str(), std::current_exception());
      }
    }
  }
  EnsureActiveScene();
}

}  // namespace engine_internal
