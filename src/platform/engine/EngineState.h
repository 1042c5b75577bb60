// The engine's private state: the running engine's lists (objects, dispatch, routines,
// scene requests), the clocks and the frame input, and the internal operations that the
// engine's .cpp files share. Engine code only; game code and modules use the public headers.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

/// One started routine. Shared by the engine (keepAlive, while the routine runs) and by
/// every RoutineHandle, so a handle outlives the routine safely. What a wait and a resume
/// need lives in the coroutine frame (routine_detail::WaitRecord), not here.
struct RoutineState {
  Routine::Handle handle;             // the coroutine frame, empty once ended
  Component* owner = nullptr;         // null once ended (the owner may be gone)
  Engine::State* engine = nullptr;    // the scheduler the waits register with
  std::shared_ptr<RoutineState> keepAlive;
  bool finished = false;
  bool resuming = false;              // in its first stretch inside StartRoutine right now
  bool stopRequested = false;         // ended in that first stretch: StartRoutine frees it
};

/// The engine clocks. Global rather than per engine so that the Time facade answers (with
/// defaults) even in code run without an engine; each Engine resets them.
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
extern ClockState g_clock;  // constant-initialised: no guard on the hot paths
inline ClockState& Clock() { return g_clock; }
void SetFrameInput(const FrameInput& input);

struct Engine::State {
  explicit State(Engine& e) : engine(e) {}
  Engine& engine;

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
  std::vector<Component*> fixedList, updateList, lateList, guiList;  // may hold null (holes)
  std::vector<Component*> pendingStart, startBatch;
  bool listsHaveHoles = false;
  bool somethingDied = false;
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

  // --- frame ---
  bool inFrame = false;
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
};

namespace engine_internal {

/// The running engine's state; throws std::logic_error when no engine runs.
Engine::State& S();
Engine::State* SOrNull();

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
void EnsureActiveScene();
void MoveSubtreeToScene(GameObject& root, Scene& scene);

void Report(const Component* c, const char* callback, std::exception_ptr error);

}  // namespace engine_internal
