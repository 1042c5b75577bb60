// Scenes: named sets of objects loaded from assets/scenes/NAME.json, and the scene manager
// that loads (replacing all, or additively) and unloads them. Requests take effect at the
// end of the frame: unloads first, then loads; a loaded scene's objects wake then, and
// their Start comes at the next frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

class Scene {
 public:
  const std::string& Name() const { return _name; }
  /// Loaded and not asked to unload.
  bool IsLoaded() const { return _loaded && !_unloadRequested; }
  /// The objects at the scene's top level, in creation order.
  std::vector<GameObject*> RootObjects() const;
  int Id() const { return _id; }

  // --- engine bookkeeping -------------------------------------------------------------
  struct Internal;
  ~Scene();
  /// Every object the scene holds, children and dormant ones included.
  std::size_t ObjectCount() const { return _objects.size(); }

 private:
  friend struct Internal;
  Scene(std::string name, int id);  // out of line: the object list needs GameObject complete
  std::string _name;
  int _id;
  bool _loaded = false;
  bool _unloadRequested = false;
  std::vector<std::unique_ptr<GameObject>> _objects;  // every object of the scene, creation order
};

enum class LoadSceneMode { Single, Additive };

/// The scene manager. Scene names are plain identifiers ([A-Za-z_][A-Za-z0-9_]*); any other
/// name is refused with a DataError before anything is touched.
class SceneManager {
 public:
  /// Asks for a load at the end of this frame. Single: every loaded scene is unloaded
  /// first, except the objects kept with DontDestroyOnLoad. Additive: added beside the
  /// others. The scene counts as loaded from the end of this frame. A missing or broken
  /// file throws DataError here, at the request, naming the file.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Asks for the scene to be unloaded at the end of the frame; from now on it no longer
  /// counts as loaded and is not found by name. Unknown or not loaded: nothing happens.
  static void UnloadScene(std::string_view name);
  /// The scene new objects go into. When nothing is loaded this is an empty scene named
  /// "Untitled", as at start-up; a load replacing all removes it.
  static Scene& GetActiveScene();
  /// Throws std::invalid_argument for a scene that is not loaded (yet).
  static void SetActiveScene(Scene& scene);
  /// A loaded scene by name, or nullptr.
  static Scene* GetSceneByName(std::string_view name);
  static bool IsLoaded(std::string_view name) { return GetSceneByName(name) != nullptr; }
  /// Loaded scenes in load order (the hidden keep-across-loads scene excluded).
  static std::vector<Scene*> LoadedScenes();
  /// Moves a top-level object (and its children) into another loaded scene.
  static void MoveGameObjectToScene(GameObject& object, Scene& scene);
  /// True for a plain identifier: the only names that reach the file system.
  static bool IsValidSceneName(std::string_view name);
};
