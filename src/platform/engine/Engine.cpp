// The running engine: construction of services and modules, and the frame in its fixed
// order. Dispatch walks plain per-callback lists in creation order; an exception escaping a
// callback is logged with the object and component and the next callback runs.
#include "platform/engine/Engine.h"

#include "platform/base/Assert.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/core/World.h"
#include "platform/files/SceneFiles.h"
#include "platform/motion/MotionTypes.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Tween.h"
#include "platform/core/Time.h"
#include "platform/render/MaterialTable.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Render.h"
#include "platform/render/RenderList.h"
#include "platform/services/Audio.h"
#include "platform/services/AudioTypes.h"
#include "platform/services/Backends.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/ServiceState.h"
#include "platform/services/Services.h"
#include "platform/ui/CanvasTypes.h"
#include "platform/ui/UI.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#ifndef TALLY_ASSETS_DIR
#define TALLY_ASSETS_DIR "assets"
#endif

namespace {

// The real part of a frame is capped so that a stall (a breakpoint, a slow disk) does not
// turn into one huge step of game time.
constexpr float kMaxFrameSeconds = 1.0f / 3.0f;
// Physics steps tolerate float drift in the accumulated time.
constexpr double kStepSlack = 1e-6;

template <class F> void Dispatch(std::vector<Component*>& list, const char* name, F&& call) {
  // Components added during the walk are not started yet, so the walk may stop at the
  // size it began with; holes (null) are left by immediate destruction.
  World& st = engine_internal::S();
  const engine_internal::DispatchScope walking(st);
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c || !c->Runnable()) continue;
    const engine_internal::CallbackScope running(st, *c);
    try {
      call(*c);
    } catch (...) {
      engine_internal::Report(c, name, std::current_exception());
    }
  }
}

void RunStarts(World& st) {
  const engine_internal::DispatchScope walking(st);
  std::vector<Component*>& batch = st.startBatch;
  batch.clear();
  batch.swap(st.pendingStart);  // Starts of objects made by a Start come next frame
  for (size_t i = 0; i < batch.size(); ++i) {
    Component* c = batch[i];
    if (!c || c->Dead() || c->DestroyMarked() || c->Started()) continue;
    if (!c->IsActiveAndEnabled()) {
      st.pendingStart.push_back(c);  // Start waits until it is enabled on an active object
      continue;
    }
    engine_internal::Book(*c).started = true;
    if (c->CallbackMask() & kCallbackStart) {
      const engine_internal::CallbackScope running(st, *c);
      try {
        c->Start();
      } catch (...) {
        engine_internal::Report(c, "Start", std::current_exception());
      }
    }
    engine_internal::RefreshRunnable(*c);
  }
  batch.clear();
}

void CompactHoles(World& st) {
  if (!st.listsHaveHoles) return;
  TALLY_ASSERT(st.dispatching == 0, "the dispatch lists compacted during a dispatch");
  st.listsHaveHoles = false;
  for (auto* list : {&st.fixedList, &st.updateList, &st.lateList, &st.guiList, &st.pendingStart})
    list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
}

struct FrameScope {
  World& st;
  explicit FrameScope(World& s) : st(s) { st.inFrame = true; }
  ~FrameScope() {
    st.inFrame = false;
    Clock().inFixedStep = false;
  }
};

// A frame's preference changes reach the disk in one write, made before the frame returns
// (also when it ends by an exception).
struct PrefsWritesHeld {
  ServiceState& services;
  explicit PrefsWritesHeld(ServiceState& s) : services(s) { services.prefs->HoldWrites(true); }
  ~PrefsWritesHeld() {
    if (services.prefs) services.prefs->HoldWrites(false);
  }
};

}  // namespace

// ===================================================================================
// construction
// ===================================================================================

void RegisterEngineTypes() {
  RegisterMotionTypes();
  RegisterRenderTypes();
  RegisterCanvasTypes();
  RegisterAudioTypes();
}

Engine::Engine(EngineConfig config) : _context(std::make_unique<EngineContext>()), _config(std::move(config)) {
  RegisterEngineTypes();
  EngineContext& context = *_context;
  context.engine = this;
  // A new engine is the one its maker means to use: it stays current after construction.
  EngineContext* const previous = SwapCurrentContext(&context);
  try {
    if (_config.assetsFolder.empty()) _config.assetsFolder = TALLY_ASSETS_DIR;
    if (_config.dataFolder.empty()) _config.dataFolder = services_internal::DefaultDataFolder();
    // The one seed of the run: given, else from the clock; everything random draws from it.
    if (!_config.seedGiven)
      _config.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

    // From the bottom layer up; each piece attaches itself as its layer's current one.
    _log = std::make_unique<LogState>();
    _log->echoToStderr = _config.echoLogToStderr;
    context.log = _log.get();
    _random = std::make_unique<RandomState>();
    _random->Seed(_config.seed);
    context.random = _random.get();
    _pools = engine_detail::MakePools();
    context.pools = _pools.get();

    _project = std::make_unique<ProjectSettings>(ProjectSettings::Load(_config.assetsFolder / "project.json"));

    _world = std::make_unique<World>();
    World& world = *_world;
    world.layers = _project->layers;
    world.tags = _project->tags;
    world.assetsFolder = _config.assetsFolder;
    world.screenWidth = _config.screenWidth;
    world.screenHeight = _config.screenHeight;
    world.safeInsets = _config.safeInsets;
    world.dpi = _config.dpi;
    world.strict = _config.strict;
    world.clock.fixedDeltaTime = _project->fixedDeltaTime > 0 ? _project->fixedDeltaTime : 0.02f;
    world.hooks.validateScene = [](std::string_view name) { SceneFiles::Validate(name); };
    world.hooks.loadScene = [](std::string_view name, Scene& scene) { return SceneFiles::LoadDormant(name, scene); };
    world.hooks.instantiateTemplate = [](std::string_view name, Scene& scene) {
      return SceneFiles::InstantiateTemplateDormant(name, scene);
    };
    world.hooks.anchorOf = &ui_detail::AnchorOf;
    // Room for a busy frame's destructions from the start: the first big merge or clear of
    // a level would otherwise grow these lists in the middle of play.
    world.destroyQueue.reserve(256);
    world.componentDestroyQueue.reserve(256);
    // And for the routines a level keeps waiting at once, so their lists and timers do not
    // grow in play either.
    for (auto* list : {&world.routines.fixedWaiters, &world.routines.frameWaiters, &world.routines.scaledTimers,
                       &world.routines.realTimers, &world.routines.scaledRun, &world.routines.realRun,
                       &world.routines.due, &world.routines.notYet})
      list->reserve(256);
    context.world = &world;
    context.clock = &world.clock;
    context.typed = &world.typed;
    _log->frameCounter = &world.clock.frameCount;
    _templates = std::make_unique<SceneFiles::TemplateCache>();
    context.templates = _templates.get();

    _services = std::make_unique<ServiceState>();
    ServiceState& services = *_services;
    services.dataFolderSetting = _config.dataFolder;
    services.headless = _config.headless;
    if (_config.inMemoryServices) {
      services.prefs = MakeMemoryPrefsBackend();
      services.analytics = std::make_unique<MemoryAnalyticsBackend>();
    } else {
      std::filesystem::create_directories(_config.dataFolder);
      // Two copies of the game saving into one folder would undo each other's progress.
      PrefsFileOps ops;
      try {
        services.dataLock = FolderLock::Acquire(_config.dataFolder, _config.dataLockWait);
      } catch (const AtomicFile::Error& e) {
        Debug::Log(std::string("Cannot lock the data folder: ") + e.what());
      }
      ops.readOnly = !services.dataLock;
      services.prefs = MakeFilePrefsBackendWithOps(_config.dataFolder, std::move(ops));
      services.analytics = MakeFileAnalyticsBackend(_config.dataFolder);
    }
    services.haptics = std::make_unique<CountingHapticsBackend>();
    services.audio = MakeSilentAudioBackend();
    context.services = &services;

    world.keepScene = Scene::Internal::Make("DontDestroyOnLoad", 0);
    Scene::Internal::Loaded(*world.keepScene) = true;
    engine_internal::EnsureActiveScene();

    _physics = std::make_unique<PhysicsWorld>();
    context.physics = _physics.get();
    world.hooks.placementWatcher = &_physics->Watcher();
    _tweens = std::make_unique<TweenSystem>();
    context.tweens = _tweens.get();
    _materials = std::make_unique<MaterialLibrary>(_config.assetsFolder);
    context.materials = _materials.get();
    _ui = std::make_unique<UiSystem>();
    context.ui = _ui.get();
    _gui = std::make_unique<GuiPass>();
    _renderList = std::make_unique<RenderListBuilder>();
    _output = std::make_unique<FrameOutput>();
    _output->audio.reserve(64);  // a frame's sound commands land here without a heap block
    context.gui = _gui.get();
  } catch (...) {
    ReleaseState();
    SwapCurrentContext(previous);
    throw;
  }
}

Engine::~Engine() {
  // Teardown runs with this engine current (OnDestroy callbacks reach its facades); then
  // the engine that was current stays so, or none if that was this one.
  EngineContext* previous = SwapCurrentContext(_context.get());
  if (previous == _context.get()) previous = nullptr;
  World& st = *_world;
  try {
    // Every object goes with its callbacks (colliders leave the physics world, sources stop)
    // while the modules are still there; nothing made from here on wakes.
    st.tearingDown = true;
    for (int round = 0; round < 16; ++round) {
      bool any = false;
      std::vector<Scene*> all;
      for (const auto& s : st.scenes) all.push_back(s.get());
      if (st.keepScene) all.push_back(st.keepScene.get());
      for (Scene* s : all)
        for (GameObject* root : s->RootObjects()) {
          engine_internal::Kill(*root);
          any = true;
        }
      engine_internal::PurgeDead(false);
      if (!any) break;
    }
    engine_internal::ReleaseAllRoutines();
  } catch (...) {
    // A destructor must not throw; the process is ending this engine either way.
  }
  st.scenes.clear();
  st.keepScene.reset();
  ReleaseState();
  SwapCurrentContext(previous);
}

void Engine::ReleaseState() {
  EngineContext& context = *_context;
  // The game's slots first (they may still reach the modules as they go), then the top
  // layer first, the reverse of the construction.
  context.slots.Clear();
  _output.reset();
  _renderList.reset();
  context.gui = nullptr;
  _gui.reset();
  context.ui = nullptr;
  _ui.reset();
  context.materials = nullptr;
  _materials.reset();
  context.tweens = nullptr;
  _tweens.reset();
  if (_world) _world->hooks.placementWatcher = nullptr;
  context.physics = nullptr;
  _physics.reset();
  context.services = nullptr;
  _services.reset();
  context.templates = nullptr;
  _templates.reset();
  if (_log) _log->frameCounter = nullptr;
  context.world = nullptr;
  context.clock = nullptr;
  context.typed = nullptr;
  _world.reset();
  // Every object has gone back to the pools by now; their slabs go with them.
  context.pools = nullptr;
  _pools.reset();
  context.random = nullptr;
  _random.reset();
  context.log = nullptr;
  _log.reset();
}

int Engine::CallbackErrors() const { return _world->reportedErrors; }

Engine::Census Engine::TakeCensus() const {
  Census census;
  const World& st = *_world;
  for (const auto& scene : st.scenes) census.objects += scene->ObjectCount();
  if (st.keepScene) census.objects += st.keepScene->ObjectCount();
  census.components = st.allComponents.size();
  census.tweens = static_cast<std::size_t>(_tweens->ActiveCount());
  census.routines = st.routines.Waiting();
  return census;
}
const std::string& Engine::FirstCallbackError() const { return _world->firstErrorLine; }

Engine& Engine::Current() { return *RequireContext("the engine").engine; }

bool Engine::HasCurrent() { return CurrentContext() != nullptr; }

Engine::Scope::Scope(Engine& engine) : _previous(SwapCurrentContext(engine._context.get())) {}
Engine::Scope::~Scope() { SwapCurrentContext(_previous); }

void Engine::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0)
    throw std::invalid_argument("Screen size must be positive, not " + std::to_string(width) + "x" +
                                std::to_string(height));
  _config.screenWidth = width;
  _config.screenHeight = height;
  _world->screenWidth = width;
  _world->screenHeight = height;
}

void Engine::SetSafeInsets(ScreenInsets insets) {
  _config.safeInsets = insets;
  _world->safeInsets = insets;
}

void Engine::SetDpi(float dpi) {
  _config.dpi = dpi > 0 ? dpi : 0;
  _world->dpi = _config.dpi;
}

bool Engine::QuitRequested() const { return _services->quitRequested; }
void Engine::RequestQuit() { _services->quitRequested = true; }

void Engine::SetPrefsBackend(std::unique_ptr<PrefsBackend> backend) { _services->prefs = std::move(backend); }
void Engine::SetHapticsBackend(std::unique_ptr<HapticsBackend> backend) { _services->haptics = std::move(backend); }
void Engine::SetAnalyticsBackend(std::unique_ptr<AnalyticsBackend> backend) {
  _services->analytics = std::move(backend);
}
void Engine::SetAudioBackend(std::unique_ptr<AudioBackend> backend) { _services->audio = std::move(backend); }
PrefsBackend& Engine::PrefsStore() { return *_services->prefs; }
HapticsBackend& Engine::HapticsDevice() { return *_services->haptics; }
AnalyticsBackend& Engine::AnalyticsService() { return *_services->analytics; }
AudioBackend& Engine::Audio() { return *_services->audio; }

void Engine::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
  Scope current(*this);
  engine_internal::LoadSceneOutsideFrame(name, mode);
}

void Engine::LoadSceneNow(std::string_view name, LoadSceneMode mode,
                          const std::function<void(const std::vector<GameObject*>&)>& beforeWake) {
  Scope current(*this);
  engine_internal::LoadSceneOutsideFrame(name, mode, beforeWake);
}

// ===================================================================================
// the frame
// ===================================================================================

const FrameOutput& Engine::Frame(float realDeltaSeconds, const FrameInput& input) {
  Scope current(*this);
  World& st = *_world;
  if (st.inFrame) throw std::logic_error("Engine::Frame called from inside a frame");
  ClockState& clock = Clock();
  FrameOutput& out = *_output;
  out.gui.clear();
  out.audio.clear();
  out.haptics.clear();
  {
    PrefsWritesHeld prefsWrites(*_services);
    FrameScope scope(st);
    ++st.routines.frameSerial;
    const float real = std::isfinite(realDeltaSeconds) ? std::clamp(realDeltaSeconds, 0.0f, kMaxFrameSeconds) : 0.0f;
    clock.unscaledDeltaTime = real;
    clock.deltaTime = real * clock.timeScale;
    clock.time += clock.deltaTime;
    clock.unscaledTime += real;

    // 1. what the device learned, input, then the UI system reads it (buttons, joystick)
    if (input.screen) ApplyScreen(*input.screen);
    if (input.appBackground) _services->audio->SetSuspended(true);
    if (input.appForeground) _services->audio->SetSuspended(false);
    st.input = input;
    st.input.screen.reset();
    if (input.quitRequested) _services->quitRequested = true;
    engine_detail::Guarded(nullptr, "UI input", [&] { _ui->ProcessInput(); });

    // 2. pending Start calls
    RunStarts(st);

    // 3. physics steps
    st.accumulator += clock.deltaTime;
    const double step = clock.fixedDeltaTime;
    while (clock.timeScale > 0 && st.accumulator + kStepSlack >= step) {
      st.accumulator -= step;
      clock.inFixedStep = true;
      Dispatch(st.fixedList, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
      engine_internal::ResumeWaiters(true);
      engine_detail::Guarded(nullptr, "the physics step", [&] { _physics->Step(clock.fixedDeltaTime); });
      clock.inFixedStep = false;
    }
    if (st.accumulator < 0) st.accumulator = 0;

    // 4. Update
    Dispatch(st.updateList, "Update", [](Component& c) { c.Update(); });

    // 5. routines waiting a frame or seconds
    engine_internal::ResumeWaiters(false);

    // 6. tweens
    engine_detail::Guarded(nullptr, "the tween step", [&] { _tweens->Update(clock.deltaTime, real); });

    // 7. LateUpdate, rendering, the GUI pass, audio
    Dispatch(st.lateList, "LateUpdate", [](Component& c) { c.LateUpdate(); });
    if (_renderListWanted)
      engine_detail::Guarded(nullptr, "rendering", [&] {
        _renderList->Build(out.render, st.screenWidth, st.screenHeight, static_cast<float>(clock.unscaledTime));
      });
    _gui->labels.clear();
    Dispatch(st.guiList, "OnGUI", [](Component& c) { c.OnGUI(); });
    out.gui = _gui->labels;
    engine_detail::Guarded(nullptr, "the audio backend", [&] { _services->audio->Advance(real); });

    // 8. destructions, then scene unloads and loads
    engine_internal::RunDestructions();
    engine_internal::ProcessSceneRequests();
    CompactHoles(st);
    ++clock.frameCount;

    _services->audio->TakeCommands(out.audio);
    if (auto* counting = dynamic_cast<CountingHapticsBackend*>(_services->haptics.get())) {
      out.haptics.swap(counting->pending);
      counting->pending.clear();
    }
    out.present = !_renderListWanted || Camera::Main() != nullptr;
    out.targetFrameRate = _services->targetFrameRate > 0 ? _services->targetFrameRate : 60;
    if (st.reportedErrors > 0 && out.errorTitle.empty()) {
      out.errorTitle = "Something went wrong";
      out.errorMessage = st.firstErrorLine;
    }
  }
  if (st.strictError) {
    std::exception_ptr error = st.strictError;
    st.strictError = nullptr;
    std::rethrow_exception(error);
  }
  return out;
}

void Engine::ApplyScreen(const ScreenMetrics& screen) {
  // A device that cannot tell its size this frame (a window being minimised) keeps the last.
  if (screen.width > 0 && screen.height > 0) SetScreenSize(screen.width, screen.height);
  if (screen.dpi > 0) SetDpi(screen.dpi);
  if (screen.safeInsets) SetSafeInsets(*screen.safeInsets);
}

void Engine::RunFrames(int frames, float realDeltaSeconds) {
  for (int i = 0; i < frames; ++i) Frame(realDeltaSeconds);
}
