// The running engine: owns the scenes, the clocks, the input of the frame, the services'
// backends and the engine modules (physics, tweens, audio, UI input), and runs one frame
// at a time in this order:
//   1. input for this frame (then the UI system: buttons, joystick)
//   2. pending Start calls, in creation order
//   3. physics steps: accumulate dt x timeScale; while at least FixedDeltaTime is due:
//      FixedUpdate on all, routines waiting for a physics step resume, then the physics
//      step (body moves, overlap detection, enter events)
//   4. Update on all enabled components of active objects, in creation order
//   5. routines waiting one frame or a number of seconds resume
//   6. tweens advance (scaled ones by DeltaTime, unscaled ones by real time)
//   7. LateUpdate; the frame's render list (when pictures are wanted), the GUI pass
//      (OnGUI), the audio voices' clock
//   8. end of frame: queued destructions, then scene unloads, then scene loads
// The frame returns what it made (FrameOutput): the device draws, plays and rumbles it.
// The engine never calls the device; what the device learned (screen size, DPI, going to
// the background) comes in with the frame's input and is applied at step 1.
// The static facades (Time, Input, Prefs, ...) reach the current engine through one
// context pointer (platform/base/Context.h). An engine is current from its construction
// until another is made current or it is destroyed; Frame, LoadSceneNow and the
// destructor make it current for their length and put back the one that was. Several
// engines may live side by side and share nothing; Engine::Scope picks the current one.
// Layer engine/: owns every layer's state and runs the frame. May include every folder
// but sdl/.
#pragma once

#include "platform/base/Context.h"
#include "platform/core/Input.h"
#include "platform/core/ObjectPool.h"
#include "platform/core/Scene.h"
#include "platform/engine/FrameOutput.h"
#include "platform/files/ProjectSettings.h"
#include "platform/services/Services.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameObject;
struct World;
struct LogState;
struct RandomState;
struct ServiceState;
class PhysicsWorld;
class TweenSystem;
class MaterialLibrary;
class AudioBackend;
class UiSystem;
class GuiPass;
class RenderListBuilder;
namespace SceneFiles {
class TemplateCache;
}

struct EngineConfig {
  std::filesystem::path assetsFolder;  ///< default: the source tree's assets/
  std::filesystem::path dataFolder;    ///< default: $XDG_DATA_HOME/tallysnake
  std::uint64_t seed = 0;
  bool seedGiven = false;              ///< false: seed from the clock
  int screenWidth = 1080;
  int screenHeight = 1920;
  ScreenInsets safeInsets;             ///< drawable pixels (--insets)
  float dpi = 0;                       ///< the display's dots per inch; 0 = unknown
  bool headless = true;
  /// Tests: an exception escaping a callback fails (rethrown from Frame) instead of
  /// being logged and skipped.
  bool strict = false;
  bool echoLogToStderr = true;
  /// The game's debug mode (--debug), which the game reads when it wakes.
  bool debug = false;
  /// Memory-only preferences and analytics (tests that must not touch a data folder).
  bool inMemoryServices = false;
  /// How long to wait for another copy of the game to let go of the data folder before
  /// starting read-only (its progress then is not saved).
  std::chrono::milliseconds dataLockWait{3000};
};

/// Makes the engine's own component types (cameras, colliders, canvases, audio sources)
/// known to scene files by name. Every Engine calls it; calling it again changes nothing.
void RegisterEngineTypes();

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The current engine; throws std::logic_error if there is none.
  static Engine& Current();
  static bool HasCurrent();

  /// Makes an engine current for its own lifetime and puts back the one that was current
  /// (tests that drive two engines, tools that make one beside another).
  class Scope {
   public:
    explicit Scope(Engine& engine);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    EngineContext* _previous;
  };

  /// This engine's instance of T (state of a layer the engine does not know: the game's
  /// static classes), made on first use and destroyed with the engine, newest first.
  template <class T> T& Slot() { return _context->slots.template Get<T>(); }

  /// Runs one frame of `realDeltaSeconds` real time with this frame's input; the returned
  /// output stays valid until the next Frame call.
  const FrameOutput& Frame(float realDeltaSeconds, const FrameInput& input = {});
  /// Whether frames build their render list: a device that shows pictures wants it;
  /// headless runs skip the work (and never read the material table for it). Off at first.
  void SetRenderListWanted(bool wanted) { _renderListWanted = wanted; }
  bool RenderListWanted() const { return _renderListWanted; }
  /// Convenience for tests: `frames` frames of `realDeltaSeconds` with no input.
  void RunFrames(int frames, float realDeltaSeconds = 1.0f / 60.0f);

  /// Loads a scene at once, outside the frame (start-up and tests): as if requested and
  /// the frame had ended. The first load with Single replaces all. Inside a frame (from a
  /// callback) it throws std::logic_error: use SceneManager::LoadScene there.
  void LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// The same, with `beforeWake` called on the scene's objects (creation order) after
  /// every field is set and before any Awake: tools that run a scene with a setting of
  /// their own (the level check pins the level choice) without a changed file.
  void LoadSceneNow(std::string_view name, LoadSceneMode mode,
                    const std::function<void(const std::vector<GameObject*>&)>& beforeWake);

  const EngineConfig& Config() const { return _config; }
  const ProjectSettings& Project() const { return *_project; }
  bool QuitRequested() const;
  /// Exceptions that escaped a component's callback, a routine or an engine module since
  /// the engine started (each was logged and the frame went on), and the log line of the
  /// first. A headless run that had any exits non-zero; a window shows the first.
  int CallbackErrors() const;
  const std::string& FirstCallbackError() const;

  /// What the engine holds right now, for soak runs and leak tests: objects of every
  /// scene (the kept one too), their components, running tweens and waiting routines.
  struct Census {
    std::size_t objects = 0;
    std::size_t components = 0;
    std::size_t tweens = 0;
    std::size_t routines = 0;
    bool operator==(const Census&) const = default;
  };
  Census TakeCensus() const;
  void RequestQuit();
  void SetScreenSize(int width, int height);
  void SetSafeInsets(ScreenInsets insets);
  void SetDpi(float dpi);
  /// What a device said about its drawable area (FrameInput::screen); a frame applies its
  /// input's at step 1. Sizes that are not positive and a DPI of 0 leave those as they were.
  void ApplyScreen(const ScreenMetrics& screen);

  PhysicsWorld& Physics() { return *_physics; }
  TweenSystem& Tweens() { return *_tweens; }
  UiSystem& Ui() { return *_ui; }
  GuiPass& Gui() { return *_gui; }

  // Service backends, replaceable (tests). The device never sees them: it plays what
  // the frame's output says.
  void SetPrefsBackend(std::unique_ptr<PrefsBackend> backend);
  void SetHapticsBackend(std::unique_ptr<HapticsBackend> backend);
  void SetAnalyticsBackend(std::unique_ptr<AnalyticsBackend> backend);
  void SetAudioBackend(std::unique_ptr<AudioBackend> backend);
  PrefsBackend& PrefsStore();
  HapticsBackend& HapticsDevice();
  AnalyticsBackend& AnalyticsService();
  AudioBackend& Audio();

  /// The object model's state (core/World.h), for engine code and benchmarks.
  World& Internal() { return *_world; }

 private:
  void ReleaseState();

  // Declared first so that it outlives every piece it points to.
  std::unique_ptr<EngineContext> _context;
  EngineConfig _config;
  std::unique_ptr<ProjectSettings> _project;
  // Every piece of a run, made in the constructor bottom layer first and entered in the
  // context, undone in the destructor in reverse.
  std::unique_ptr<LogState> _log;
  std::unique_ptr<RandomState> _random;
  engine_detail::PoolsHandle _pools;
  std::unique_ptr<World> _world;
  std::unique_ptr<SceneFiles::TemplateCache> _templates;
  std::unique_ptr<ServiceState> _services;
  std::unique_ptr<PhysicsWorld> _physics;
  std::unique_ptr<TweenSystem> _tweens;
  std::unique_ptr<MaterialLibrary> _materials;
  std::unique_ptr<UiSystem> _ui;
  std::unique_ptr<GuiPass> _gui;
  std::unique_ptr<RenderListBuilder> _renderList;
  std::unique_ptr<FrameOutput> _output;
  bool _renderListWanted = false;
};
