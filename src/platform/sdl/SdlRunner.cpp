// The window, the GL context and the sound device over SDL2, as the frame loop's platform.
// Each frame: poll events into the device input (with the drawable area when it changed),
// then present what the engine's frame made: its render list and GUI labels drawn, its
// sound commands played, its rumbles sent, the picture swapped in, and a wait for the
// next frame.
//
// [SECTION] helpers    [SECTION] window    [SECTION] platform    [SECTION] open/close
// [SECTION] input      [SECTION] present   [SECTION] probe
#include "platform/sdl/SdlRunner.h"

#include "platform/base/Log.h"
#include "platform/sdl/GlHeaders.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/PointerTracker.h"
#include "platform/sdl/SdlDevices.h"
#include "platform/services/Backends.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <bitset>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include <time.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

// [SECTION] helpers -----------------------------------------------------------------------

double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A bold rounded display face first (Debian's fonts-quicksand), DejaVu Sans Bold where it
// is not installed.
constexpr const char* kDefaultFonts[] = {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

std::string DefaultFont() {
  for (const char* path : kDefaultFonts) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
  }
  return kDefaultFonts[1];  // the error then names the fallback
}

std::optional<Key> KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN: return Key::Return;
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return std::nullopt;
  }
}

bool EnvIs(const char* name, std::string_view value) {
  const char* v = std::getenv(name);
  return v && value == v;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n >= 0 && n <= 16) ? static_cast<int>(n) : fallback;
}

/// False when the machine plainly has no sound output: no ALSA playback device and no
/// sound server socket. SDL's audio backends would each print their failure on stderr,
/// and the game runs silent either way. A driver asked for by name is always tried.
bool SoundDeviceLikely() {
#ifdef __EMSCRIPTEN__
  // A browser always has its audio context; the page resumes it on the first touch.
  return true;
#endif
  namespace fs = std::filesystem;
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  std::error_code ec;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const fs::path dir(runtime);
    if (fs::exists(dir / "pulse" / "native", ec) || fs::exists(dir / "pipewire-0", ec)) return true;
  }
  for (const auto& entry : fs::directory_iterator("/dev/snd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

#if defined(__SANITIZE_ADDRESS__)
/// Sanitizer builds: pins the GL driver's libraries in memory. SDL unloads them with the
/// last GL window, and the driver's few process-long allocations would then be reported
/// as leaks of an unknown module that no suppression can name.
void PinGlDriverLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && *name &&
            (std::strstr(name, "dri") || std::strstr(name, "gallium") || std::strstr(name, "LLVM") ||
             std::strstr(name, "EGL") || std::strstr(name, "GLX") || std::strstr(name, "libGL") ||
             std::strstr(name, "glapi")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void PinGlDriverLibraries() {}
#endif

// [SECTION] window ------------------------------------------------------------------------

/// The window and its context; closes both (and SDL) when it goes.
struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool gles = false;
  bool sdlStarted = false;

  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    // SDL's video stays initialised for the rest of the process: shutting it down unloads
    // the GL driver, whose few process-long allocations then show up in sanitizer
    // builds as leaks of an unknown module that no suppression can name. The next run
    // in the same process (tests) reuses it.
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER);
  }

  bool TryOpen(int width, int height, bool asGles, int samples, bool hidden) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, asGles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, asGles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window = SDL_CreateWindow("Tally Snake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) {
      SDL_DestroyWindow(window);
      window = nullptr;
      return false;
    }
    gles = asGles;
    PinGlDriverLibraries();
    return true;
  }

  /// Desktop core 3.3 first (with multisampling, then without), OpenGL ES 3.0 last.
  bool Open(int width, int height, bool preferGles, int samples, bool hidden) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
    sdlStarted = true;
    const bool order[2] = {preferGles, !preferGles};
    for (bool asGles : order) {
      if (samples > 0 && TryOpen(width, height, asGles, samples, hidden)) return true;
      if (TryOpen(width, height, asGles, 0, hidden)) return true;
    }
    return false;
  }

  void DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
  }
};

bool WritePng(const std::string& path, std::vector<std::uint8_t> rgba, int width, int height) {
  // The default framebuffer may have no alpha channel, or a blended one: a screenshot is
  // opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace

// [SECTION] platform ----------------------------------------------------------------------

struct SdlPlatform::Impl {
  WindowOptions options;
  Window win;
  std::unique_ptr<GlRenderer> renderer;
  // The device's side of the engine's voices: the engine numbers them, the mixer too.
  std::unique_ptr<AudioBackend> sound;
  std::unordered_map<int, int> mixerVoice;
  std::unique_ptr<HapticsBackend> rumble;
  bool offscreen = false;
  bool open = false;
  int drawW = 0, drawH = 0, winW = 0, winH = 0;
  std::optional<ScreenMetrics> sentScreen;  // what the engine was last told
  PointerTracker pointer;
  std::bitset<static_cast<int>(Key::Count)> held;
  Uint64 frequency = 1;
  Uint64 previous = 0;
  Uint64 frameStart = 0;
  double cpuStart = 0;
  int fps = 60;
  int nextFps = 60;  // the rate the last frame asked for
  int exitCode = 0;
  long long shown = 0;  // frames put on screen

  /// The drawable area now, for the frame's input when it differs from what was sent.
  std::optional<ScreenMetrics> RefreshSize() {
    win.DrawableSize(drawW, drawH);
    SDL_GetWindowSize(win.window, &winW, &winH);
    ScreenMetrics now;
    now.width = drawW;
    now.height = drawH;
    // SDL gives the display's DPI in its own coordinates; the canvas works in drawable
    // pixels, which a high-DPI display has more of.
    float dpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(win.window), &dpi, nullptr, nullptr) == 0 && dpi > 0 && winH > 0)
      now.dpi = dpi * static_cast<float>(drawH) / static_cast<float>(winH);
    if (sentScreen && *sentScreen == now) return std::nullopt;
    sentScreen = now;
    return now;
  }

  void Play(const std::vector<AudioCommand>& commands) {
    if (sound) PlayAudioCommands(*sound, mixerVoice, commands);
  }
};

SdlPlatform::SdlPlatform(WindowOptions options) : _impl(std::make_unique<Impl>()) {
  _impl->options = std::move(options);
}

SdlPlatform::~SdlPlatform() { Close(); }

int SdlPlatform::ExitCode() const { return _impl->exitCode; }

// [SECTION] open/close --------------------------------------------------------------------

bool SdlPlatform::Open() {
  Impl& m = *_impl;
  const WindowOptions& options = m.options;

  // Touches arrive as finger events; SDL's synthetic mouse events for them would press the
  // pointer twice, and synthetic touches for the mouse would do the same the other way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

  // A portrait game: a phone keeps it upright (either way up) however it is held.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");

#if defined(__linux__) && !defined(__ANDROID__)
  // With no desktop session at all, probing the X11 and Wayland drivers only prints the
  // client libraries' complaints; go straight to the console driver and the fallback.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm,offscreen");
#endif
  Window& win = m.win;
  m.offscreen = EnvIs("SDL_VIDEODRIVER", "offscreen");
  const bool offscreen = m.offscreen;
  const int samples = EnvInt("TALLY_MSAA", offscreen ? 0 : 4);
  const bool wantGles = options.gles || EnvIs("TALLY_GLES", "1");
  if (!win.Open(options.width > 0 ? options.width : 540, options.height > 0 ? options.height : 960, wantGles,
                samples, false)) {
    std::fprintf(stderr, "tallysnake: cannot open an OpenGL 3.3 or OpenGL ES 3.0 window: %s\n", SDL_GetError());
    m.exitCode = 1;
    return false;
  }
  // SDL falls back to its offscreen driver when it finds no display at all: the game
  // would run where nobody can see it. Asked for by name (tests, screenshots), it is fine.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !offscreen && driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    std::fprintf(stderr,
                 "tallysnake: no display found; play in a desktop session, run without a window with "
                 "--headless (e.g. --headless --bot), or use a virtual display: xvfb-run -a ./play.sh\n");
    m.exitCode = 1;
    return false;
  }
#ifndef __EMSCRIPTEN__
  // (In a browser the page's animation frames pace the presents.)
  SDL_GL_SetSwapInterval(offscreen ? 0 : 1);
#endif
  // Sound and controllers are optional: without them the game runs silent and still.
  if (SoundDeviceLikely()) SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  try {
    RendererOptions ro;
    ro.fontPath = options.fontPath.empty() ? DefaultFont() : options.fontPath;
    ro.gles = win.gles;
    ro.debugDraw = options.debugDraw;
    ro.glyphCacheFolder = options.glyphCacheFolder;
    m.renderer = std::make_unique<GlRenderer>(ro);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tallysnake: %s\n", error.what());
    m.exitCode = 1;
    return false;
  }
  m.open = true;
  m.sound = MakeSdlAudioBackend();
  m.rumble = MakeSdlHapticsBackend();

  const char* contextName = win.gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
  if (options.contextName) *options.contextName = contextName;
  if (wantGles != win.gles)
    std::fprintf(stderr, "tallysnake: no %s context here; running on %s\n", wantGles ? "OpenGL ES 3.0" : "OpenGL 3.3",
                 contextName);

  m.sentScreen.reset();
  m.frequency = SDL_GetPerformanceFrequency();
  m.previous = SDL_GetPerformanceCounter();
  return true;
}

void SdlPlatform::Close() {
  Impl& m = *_impl;
  m.open = false;
  m.mixerVoice.clear();
  m.sound.reset();
  m.rumble.reset();
  m.renderer.reset();
}

// [SECTION] input -------------------------------------------------------------------------

FrameInput SdlPlatform::PollInput(long long frame) {
  Impl& m = *_impl;
  const WindowOptions& options = m.options;
  PointerTracker& pointer = m.pointer;
  auto& held = m.held;
  const int& drawW = m.drawW;
  const int& drawH = m.drawH;
  const int& winW = m.winW;
  const int& winH = m.winH;
  m.frameStart = SDL_GetPerformanceCounter();
  m.cpuStart = options.frameCpuMilliseconds ? ProcessCpuMilliseconds() : 0;
  FrameInput device;
  // The first frame learns the drawable area as every later change does.
  if (frame == 0 || !m.sentScreen) device.screen = m.RefreshSize();
  pointer.BeginFrame();
  if (options.beforeEvents) options.beforeEvents(frame);
  auto pause = [&] {
    device.appPaused = true;
    pointer.Cancel();
    held.reset();
  };
  SDL_Event e;
  bool suspending = false;
  while (!suspending && SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING: device.quitRequested = true; break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        pause();
        device.appBackground = true;
        // On a phone the next read of events may block until the app is back: run the
        // frame that pauses and saves first.
        suspending = true;
        break;
      case SDL_APP_WILLENTERFOREGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
        device.appResumed = true;
        device.appForeground = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          if (auto changed = m.RefreshSize()) device.screen = changed;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pause();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) device.appResumed = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        {
          Vector2 p = WindowToDrawable({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}, winW, winH,
                                       drawW, drawH);
          if (e.type == SDL_MOUSEBUTTONDOWN)
            pointer.MouseDown(p);
          else
            pointer.MouseUp(p);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointer.MouseMove(WindowToDrawable({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}, winW,
                                           winH, drawW, drawH));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        long long id = static_cast<long long>(e.tfinger.fingerId) ^ (static_cast<long long>(e.tfinger.touchId) << 20);
        Vector2 p = TouchToDrawable({e.tfinger.x, e.tfinger.y}, drawW, drawH);
        if (e.type == SDL_FINGERDOWN)
          pointer.FingerDown(id, p);
        else if (e.type == SDL_FINGERMOTION)
          pointer.FingerMove(id, p);
        else
          pointer.FingerUp(id, p);
        break;
      }
      case SDL_KEYDOWN:
        if (auto key = KeyFromSdl(e.key.keysym.sym)) {
          if (!e.key.repeat) device.keysDown.set(static_cast<int>(*key));
          held.set(static_cast<int>(*key));
        }
        break;
      case SDL_KEYUP:
        if (auto key = KeyFromSdl(e.key.keysym.sym)) held.reset(static_cast<int>(*key));
        break;
      default: break;
    }
  }
  pointer.Fill(device);
  device.keysHeld = held | device.keysDown;
  return device;
}

float SdlPlatform::FrameSeconds() {
  Impl& m = *_impl;
  m.fps = m.nextFps;
  const Uint64 now = SDL_GetPerformanceCounter();
  const float measured = static_cast<float>(static_cast<double>(now - m.previous) / static_cast<double>(m.frequency));
  m.previous = now;
  return m.offscreen || m.options.fixedFrameTime ? 1.0f / static_cast<float>(m.fps) : measured;
}

// [SECTION] present -----------------------------------------------------------------------

void SdlPlatform::Present(const FrameOutput& output, bool last) {
  Impl& m = *_impl;
  const WindowOptions& options = m.options;
  m.nextFps = output.targetFrameRate > 0 ? output.targetFrameRate : 60;
  m.Play(output.audio);
  if (m.rumble)
    for (const HapticPulse& pulse : output.haptics) m.rumble->Pulse(pulse.heavy);
  m.renderer->DrawWorld(output.render, m.drawW, m.drawH);
  m.renderer->DrawGui(output.gui, m.drawW, m.drawH);
  // Something failed (a broken level, a template whose fault shows when it is spawned):
  // say so over the game rather than leave the player in front of half a level.
  if (!output.errorTitle.empty()) m.renderer->DrawErrorPanel(output.errorTitle, output.errorMessage, m.drawW, m.drawH);
  if (last && !options.screenshotPath.empty()) {
    if (!WritePng(options.screenshotPath, m.renderer->ReadPixels(m.drawW, m.drawH), m.drawW, m.drawH)) {
      std::fprintf(stderr, "tallysnake: cannot write the screenshot %s\n", options.screenshotPath.c_str());
      m.exitCode = 1;
    }
  }
  if (options.frameMilliseconds || options.frameCpuMilliseconds) glFinish();
  // Between two scenes (the main scene is in, its level not yet) there is no camera and
  // the frame would be bare sky under the HUD; the screen keeps the last real picture.
  if (output.present || m.shown == 0) {
    SDL_GL_SwapWindow(m.win.window);
    ++m.shown;
    if (options.framesShown) *options.framesShown = m.shown;
  }
  if (options.frameMilliseconds)
    options.frameMilliseconds->push_back(static_cast<double>(SDL_GetPerformanceCounter() - m.frameStart) * 1000.0 /
                                         static_cast<double>(m.frequency));
  if (options.frameCpuMilliseconds) options.frameCpuMilliseconds->push_back(ProcessCpuMilliseconds() - m.cpuStart);
  if (last || m.offscreen) return;
#ifdef __EMSCRIPTEN__
  // The browser calls each frame on its display's animation frame; waiting here would
  // only block the page.
  return;
#endif
  // Sleep most of the rest of the frame, then spin the last millisecond: SDL_Delay is
  // only as precise as the system's timer.
  const double budget = 1.0 / m.fps;
  for (;;) {
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - m.frameStart) / static_cast<double>(m.frequency);
    double left = budget - elapsed;
    if (left <= 0) break;
    if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
  }
}

// [SECTION] probe -------------------------------------------------------------------------

std::string ProbeRendererShaders(bool gles) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  Window win;
  if (!win.Open(64, 64, gles, 0, true)) return std::string("no context: ") + SDL_GetError();
  if (win.gles != gles) return gles ? "got a desktop context instead of OpenGL ES" : "got OpenGL ES instead of desktop";
  try {
    RendererOptions ro;
    ro.gles = win.gles;
    GlRenderer renderer(ro);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// Mesa's drivers and SDL keep a few allocations until the process ends; they are not ours
// and would drown the leak report of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:libEGL\nleak:libGL\nleak:swrast_dri\nleak:libgallium\n"
         "leak:libLLVM\nleak:libSDL2\nleak:libdbus\nleak:libX11\nleak:libxcb\nleak:libasound\nleak:libpulse\n"
         "leak:libglapi\nleak:libdrm\n";
}
