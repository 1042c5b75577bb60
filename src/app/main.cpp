// tallysnake: the game's executable. Reads the command line and runs the game (app/GameRun.h)
// headless on a fixed frame time or in the window, or one of the level makers' tools. See
// README.md for the options.
#include "app/CheckScenes.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/GameRun.h"
#include "app/VerifyLevels.h"
#include "game/RegisterGame.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#ifdef TALLY_HAVE_SDL
#include "platform/sdl/HeadlessSound.h"
#include "platform/sdl/SdlRunner.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "tallysnake: %s\n", message.c_str());
  return code;
}

#ifdef TALLY_DEFAULT_GLES
constexpr bool kDefaultGles = true;
#else
constexpr bool kDefaultGles = false;
#endif

/// The frames of `run` on `platform`, then what comes after them.
int RunOn(GameRun& run, Platform& platform, bool headless) {
  long long framesRun = 0;
  const int code = RunFrames(run.GetEngine(), platform, run.Loop(headless), &framesRun);
  return run.AfterRun(code, framesRun);
}

/// --check-scenes and --verify-levels: tools for level makers, headless, on their own.
int RunTool(const CommandLine& cl) {
  const char* assets = std::getenv("TALLY_ASSETS_DIR");
  if (cl.checkScenes) {
    EngineConfig config;
    if (assets && *assets) config.assetsFolder = assets;
    config.inMemoryServices = true;
    config.echoLogToStderr = false;
    Engine engine(config);
    return CheckScenes(std::cout) == 0 ? 0 : 1;
  }
  VerifyOptions options;
  if (assets && *assets) options.assetsFolder = assets;
  options.scenes = cl.scenes;
  options.seeds = cl.seeds;
  options.carriedDigit = cl.carried;
  options.minWinsInTen = cl.minWins;
  options.shotTapFrames = cl.tapEvery;
  if (cl.seed) options.firstSeed = *cl.seed;
  return VerifyLevels(options, std::cout) == 0 ? 0 : 1;
}

/// The game: in a window, or headless on a fixed frame time.
int Run(const CommandLine& given) {
  if (given.checkScenes || given.verifyLevels) return RunTool(given);
  GameRun run(given);
  const CommandLine& cl = run.Options();
  if (cl.headless) {
#ifdef TALLY_HAVE_SDL
    // SDL_AUDIODRIVER=disk records the run's sound, in step with its frames.
    if (HeadlessSoundAsked()) {
      HeadlessSoundPlatform sound(cl.fps);
      return RunOn(run, sound, true);
    }
#endif
    HeadlessPlatform headless(run.FixedSeconds());
    return RunOn(run, headless, true);
  }
#ifdef TALLY_HAVE_SDL
  WindowOptions options;
  if (cl.screenWidth) {
    options.width = *cl.screenWidth;
    options.height = *cl.screenHeight;
  }
  options.screenshotPath = cl.screenshotFile;
  options.fontPath = cl.fontPath;
  options.glyphCacheFolder = (Application::DataFolder() / "cache").string();
  options.gles = cl.gles || kDefaultGles;
  // A record is a list of frames; only the fixed frame time replays it as it was made.
  options.fixedFrameTime = !cl.replayFile.empty();
  SdlPlatform window(options);
  return RunOn(run, window, false);
#else
  return Fail("this build has no window support; run with --headless");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGame();
  CommandLine cl;
  try {
    cl = CommandLine::Parse(argc, argv);
  } catch (const UsageError& e) {
    return Fail(e.what(), 2);
  }
  if (cl.help) {
    std::fputs(CommandLine::Usage(), stdout);
    return 0;
  }
  try {
    return Run(cl);
  } catch (const std::exception& e) {
    std::string message = e.what();
    // One line, whatever the message holds.
    for (char& c : message)
      if (c == '\n') c = ' ';
    return Fail(message);
  }
}
