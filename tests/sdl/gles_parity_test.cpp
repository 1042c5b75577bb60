// The same frames through OpenGL ES 3.0 (what phones give) and desktop OpenGL 3.3 must look
// the same: the start menu and a level after the first seconds of play, rendered offscreen
// through each context, compared pixel by pixel.
#include "TestEngine.h"
#include "platform/services/Backends.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "app/FrameLoop.h"
#include "platform/sdl/SdlRunner.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

Picture Load(const fs::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
  if (data) {
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
  }
  return p;
}

struct Shot {
  Picture picture;
  std::string context;
  int code = -1;
};

struct Scenario {
  const char* name;
  const char* scene;
  int frames;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class GlesParity : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("TALLY_GLES");
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() / ("tally-gles-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Shot Render(bool gles) {
    Engine engine(StrictEngineConfig(5));
    engine.LoadSceneNow(GetParam().scene);
    Shot shot;
    WindowOptions options;
    options.width = 270;
    options.height = 480;
    options.frames = GetParam().frames;
    options.gles = gles;
    options.contextName = &shot.context;
    options.screenshotPath = (dir / (gles ? "gles.png" : "gl.png")).string();
    shot.code = RunWindowed(engine, options, {});
    shot.picture = Load(options.screenshotPath);
    return shot;
  }
  fs::path dir;
};

TEST_P(GlesParity, BothContextsDrawTheSameFrame) {
  const Shot gl = Render(false);
  const Shot gles = Render(true);
  ASSERT_EQ(gl.code, 0);
  ASSERT_EQ(gles.code, 0);
  EXPECT_EQ(gl.context, "OpenGL 3.3");
  ASSERT_EQ(gles.context, "OpenGL ES 3.0") << "no ES context: the phone path was not tried";
  ASSERT_EQ(gl.picture.width, gles.picture.width);
  ASSERT_EQ(gl.picture.height, gles.picture.height);
  ASSERT_FALSE(gl.picture.rgba.empty());

  // Precision qualifiers may round a colour by a unit or two; anything a player could see
  // (a missing label, a shape in the wrong place, a wrong colour) moves far more pixels by
  // far more than that.
  std::size_t off = 0;
  long long total = 0;
  const std::size_t pixels = gl.picture.rgba.size() / 4;
  for (std::size_t i = 0; i < gl.picture.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(gl.picture.rgba[i + c] - gles.picture.rgba[i + c]);
      worst = std::max(worst, d);
      total += d;
    }
    if (worst > 12) ++off;
  }
  const double meanDifference = static_cast<double>(total) / static_cast<double>(pixels * 3);
  std::printf("%s: %zu of %zu pixels differ by more than 12, mean difference %.4f\n", GetParam().name, off, pixels,
              meanDifference);
  EXPECT_LT(static_cast<double>(off) / static_cast<double>(pixels), 0.005) << off << " of " << pixels << " pixels differ";
  EXPECT_LT(meanDifference, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlesParity,
                         ::testing::Values(Scenario{"StartMenu", "StartMenuScene", 30},
                                           Scenario{"LevelOne", "Main", 90}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
