// The running world: the object model's state (scenes, objects, dispatch lists, routines,
// scene requests), the clocks and the frame input, and the internal operations that the
// core's .cpp files share. Each engine owns one World, reached through the current context; the layers above
// core reach through the hooks the engine sets here. Engine code only; game
// code and modules use the public headers.
#pragma once

#include "platform/base/Context.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/TypedRegistry.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct World;

/// One started routine, in a slot of its engine's RoutineTable. A RoutineHandle names the
/// slot and its generation, so a handle outlives the routine safely. What a wait and a
/// resume need lives in the coroutine frame (routine_detail::WaitRecord), not here.
struct RoutineState {
  Routine::Handle handle;             // the coroutine frame, empty once ended
  Component* owner = nullptr;         // null once ended (the owner may be gone)
  World* world = nullptr;             // the scheduler the waits register with
  RoutineState* earlier = nullptr;    // the owner's routines, newest first
  RoutineState* later = nullptr;
  std::uint32_t generation = 0;       // counts the slot's reuses: a handle of an earlier use is stale
  bool finished = false;
  bool resuming = false;              // in its first stretch inside StartRoutine right now
  bool stopRequested = false;         // ended in that first stretch: StartRoutine frees it
};

/// The slots of an engine's routines: fixed chunks (a slot never moves) reused through a
/// free list, so starting a routine in play takes no heap block once the table has room.
/// Shared by the engine and every handle, so a handle may outlive its engine; by then
/// every routine has ended.
class RoutineTable {
 public:
  RoutineState& Take();
  void Give(RoutineState& state) noexcept;

 private:
  static constexpr std::size_t kChunk = 128;
  std::vector<std::unique_ptr<RoutineState[]>> _chunks;
  std::vector<RoutineState*> _free;
  std::size_t _used = 0;  // slots of the newest chunk handed out at least once
};

/// The engine clocks, advanced by Engine::Frame. Each World has its own; with no engine
/// current the Time facade throws.
struct ClockState {
  float deltaTime = 0;          // scaled, this frame
  float unscaledDeltaTime = 0;  // real, capped
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  double time = 0;              // scaled seconds since start
  double unscaledTime = 0;
  double levelLoadTime = 0;     // `time` at the last completed scene load
  long long frameCount = 0;     // index of the current (or next) frame
  bool inFixedStep = false;
};
/// The current engine's clock; throws std::logic_error when no engine is current.
inline ClockState& Clock() { return *RequireContext("Time").clock; }

/// Everything the layers below need from the ones above, in one place; the engine fills
/// it in once as it builds the world.
struct WorldHooks {
  /// Reads and checks a scene file (throws DataError), without creating anything.
  std::function<void(std::string_view sceneName)> validateScene;
  /// Creates a scene file's objects in `scene`, dormant, in creation order.
  std::function<std::vector<GameObject*>(std::string_view sceneName, Scene& scene)> loadScene;
  /// A dormant copy of a template at the top level of `scene`, root first.
  std::function<std::vector<GameObject*>(std::string_view templateName, Scene& scene)> instantiateTemplate;
  /// Told when a watched transform moves (the physics broadphase).
  Transform::PlacementWatcher* placementWatcher = nullptr;
  /// The anchored position of a UI rectangle, which the tweens move knowing it only by name.
  Vector2& (*anchorOf)(Object& target) = nullptr;
};

struct World {
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- settings, from the engine's configuration and project ---
  std::vector<std::string> layers{"Default"};  // index = layer number
  std::vector<std::string> tags{"Untagged", "MainCamera"};
  std::filesystem::path assetsFolder;
  int screenWidth = 1080;
  int screenHeight = 1920;
  ScreenInsets safeInsets;
  float dpi = 0;  // 0: unknown
  bool strict = false;  // an escaped exception fails the frame instead of being logged
  WorldHooks hooks;
  int LayerIndex(std::string_view name) const;  // -1 for an unknown name

  // --- clocks and input ---
  ClockState clock;
  FrameInput input;

  // --- scenes ---
  std::vector<std::unique_ptr<Scene>> scenes;  // load order; unload-requested ones included
  std::unique_ptr<Scene> keepScene;            // DontDestroyOnLoad, never unloaded
  Scene* active = nullptr;
  int nextSceneId = 1;
  struct LoadRequest {
    std::string name;
    LoadSceneMode mode;
  };
  std::vector<LoadRequest> loadRequests;

  // --- objects and dispatch ---
  long long nextCreationIndex = 1;
  std::vector<Component*> allComponents;  // creation order, never holds null
  typed_registry::Lists typed;            // the same, listed by concrete type
  std::vector<Component*> fixedList, updateList, lateList, guiList;  // may hold null (holes)
  std::vector<Component*> pendingStart, startBatch;
  bool listsHaveHoles = false;
  bool somethingDied = false;
  // What died since the last purge: the purge takes the dead objects out of their scenes
  // by address and sweeps only the objects that lost a component, without reading the
  // objects that live on (a frame with a death costs what it removes, not the scene).
  std::vector<Component*> deadComponents;  // their lists are told
  std::vector<GameObject*> deadObjects;    // sorted by the purge
  std::vector<GameObject*> partlyDead;     // live objects that lost a component
  std::vector<GameObject*> destroyQueue;
  std::vector<Component*> componentDestroyQueue;
  struct Delayed {
    Ref<GameObject> object;
    Ref<Component> component;
    double due = 0;  // on the scaled clock
  };
  std::vector<Delayed> delayed;
  std::vector<std::unique_ptr<Object>> graveyard;

  // --- routines ---
  routine_detail::Scheduler routines;  // the wait lists and the frame serial
  std::shared_ptr<RoutineTable> routineStates = std::make_shared<RoutineTable>();

  // --- frame ---
  bool inFrame = false;
  /// Dispatch walks running (callbacks nest: a callback may run a loader that wakes
  /// objects). The walks go by index over the lists, so while one runs the lists may
  /// grow and get holes but nothing may be taken out of them.
  int dispatching = 0;
  /// The components whose callbacks are on the stack, innermost first (engine_internal::CallbackScope).
  engine_detail::RunningCallback* running = nullptr;
  bool tearingDown = false;
  double accumulator = 0;  // scaled seconds of physics not yet stepped
  std::exception_ptr strictError;
  int reportedErrors = 0;       // exceptions that escaped a callback (and were logged)
  std::string firstErrorLine;   // the log line of the first of them
};

/// Private state of objects and scenes, for the engine's .cpp files.
struct GameObject::Internal {
  static GameObject& Create(std::string name, Scene& scene, bool dormant);
  static Scene*& SceneOf(GameObject& o) { return o._scene; }
  static bool& ActiveInHierarchy(GameObject& o) { return o._activeInHierarchy; }
  static bool& Dormant(GameObject& o) { return o._dormant; }
  static bool& Dead(GameObject& o) { return o._dead; }
  static bool& DestroyMarked(GameObject& o) { return o._destroyMarked; }
  static std::vector<std::unique_ptr<Component>>& Components(GameObject& o) { return o._components; }
};

struct Scene::Internal {
  static std::unique_ptr<Scene> Make(std::string name, int id) {
    return std::unique_ptr<Scene>(new Scene(std::move(name), id));
  }
  static bool& Loaded(Scene& s) { return s._loaded; }
  static bool& UnloadRequested(Scene& s) { return s._unloadRequested; }
  static std::vector<std::unique_ptr<GameObject>>& Objects(Scene& s) { return s._objects; }
};

struct EngineObjectAccess {
  static void MarkDead(Object& o) { o.MarkDead(); }
  static Component::Bookkeeping& Book(Component& c) { return c._book; }
  static void SetRunnable(Component& c, bool runnable) { c._runnable = runnable; }
};

namespace engine_internal {

/// A component's bookkeeping, to write.
inline Component::Bookkeeping& Book(Component& c) { return EngineObjectAccess::Book(c); }
inline void SetRunnable(Component& c, bool runnable) { EngineObjectAccess::SetRunnable(c, runnable); }

/// The running world; throws std::logic_error when no engine runs.
World& S();
World* SOrNull();

/// Held by the walks over the dispatch lists (the frame's lists, the Starts): while one
/// runs, nothing may be taken out of the lists.
class DispatchScope {
 public:
  explicit DispatchScope(World& st) : _st(st) { ++_st.dispatching; }
  ~DispatchScope() { --_st.dispatching; }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  World& _st;
};

/// Held while one component's callback runs: the world keeps the chain of them, so that
/// freeing one of them at once (its memory is still in use up the stack) is caught.
class CallbackScope {
 public:
  CallbackScope(World& st, const Component& c) : _st(st), _frame{&c, st.running} { _st.running = &_frame; }
  ~CallbackScope() { _st.running = _frame.outer; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  World& _st;
  engine_detail::RunningCallback _frame;
};

/// The hooks of the running world; a hook the engine has not set throws std::logic_error.
void ValidateSceneFile(std::string_view sceneName);
std::vector<GameObject*> LoadSceneFile(std::string_view sceneName, Scene& scene);
std::vector<GameObject*> CopyTemplate(std::string_view templateName, Scene& scene);
std::vector<GameObject*> CopyObject(const GameObject& original, Scene& scene);

/// The running world's assets folder; without one, $TALLY_ASSETS_DIR or the source tree's.
const std::filesystem::path& AssetsFolder();

/// Brings a component's notified state in line with its object: Awake on first activation,
/// OnEnable/OnDisable on changes, routines ended when the object goes inactive.
void SyncComponent(Component& c);
/// Recomputes activeInHierarchy under `root` (from its parent) and syncs what changed.
void RefreshActivity(GameObject& root);
void RefreshRunnable(Component& c);

void MarkForDestroy(GameObject& o);
void MarkForDestroy(Component& c);
/// Runs the destruction callbacks and marks the object (subtree) dead; frees nothing.
void Kill(GameObject& root);
void Kill(Component& c);
/// Frees everything marked dead. `immediate`: lists may be mid-walk, so leave holes.
void PurgeDead(bool immediate);
/// The end-of-frame destruction step: due delayed destroys, the queue, then the purge.
void RunDestructions();

void EndRoutine(RoutineState* s);
void EndRoutinesOf(Component& c);
/// Resumes the ready routines of one wait list (fixed: the physics-step list).
void ResumeWaiters(bool fixed);
void ReleaseAllRoutines();

/// The end-of-frame scene step: unloads, then loads in request order.
void ProcessSceneRequests();
void LoadNow(const std::string& name, LoadSceneMode mode,
             const std::function<void(const std::vector<GameObject*>&)>& beforeWake = {});
/// Engine::LoadSceneNow: checks the name and the file, loads at once; strict errors rethrow.
void LoadSceneOutsideFrame(std::string_view name, LoadSceneMode mode,
                           const std::function<void(const std::vector<GameObject*>&)>& beforeWake = {});
void EnsureActiveScene();
void MoveSubtreeToScene(GameObject& root, Scene& scene);

void Report(const Component* c, const char* callback, std::exception_ptr error);

}  // namespace engine_internal
