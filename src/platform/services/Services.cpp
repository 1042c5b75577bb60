// The static service facades: each forwards to a backend of the running Engine, or keeps
// a small piece of per-engine state here (log capture, the shared generator, folders).
// Every facade that can run before an engine exists (the log) works without one.
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

#include "platform/engine/Engine.h"
#include "platform/core/Object.h"
#include "platform/services/ServiceState.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <system_error>

#ifndef TALLY_ASSETS_DIR
#define TALLY_ASSETS_DIR "assets"
#endif

namespace {

// xoshiro256** seeded through splitmix64: tiny, fast and the same on every machine, which
// the standard distributions are not.
struct Xoshiro256 {
  std::uint64_t s[4] = {1, 2, 3, 4};

  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Seed(std::uint64_t seed) {
    for (auto& word : s) word = SplitMix(seed);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
  /// Uniform in [0, bound) without modulo bias (rejection of the short last stretch).
  std::uint64_t Below(std::uint64_t bound) {
    const std::uint64_t limit = (0 - bound) % bound;  // 2^64 mod bound
    for (;;) {
      const std::uint64_t x = Next();
      if (x >= limit) return x % bound;
    }
  }
  /// Uniform in [0, 1], both ends reachable: 24 random bits over 2^24 - 1.
  float Unit() {
    constexpr float kTop = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(Next() >> 40) / kTop;
  }
};

struct State {
  const Engine* engine = nullptr;  // the engine this state belongs to
  std::vector<std::string> captured;
  std::vector<Debug::Line> lines;
  long long linesFrame = -1;
  bool debugDraw = false;
  Xoshiro256 random;
  bool randomSeeded = false;
  std::filesystem::path dataFolder;
  std::filesystem::path assetsFolder;
  int targetFrameRate = 60;
};

State& S() {
  static State state;
  return state;
}

std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

void ResetState(State& s, const Engine* engine, const EngineConfig& config) {
  s.engine = engine;
  s.captured.clear();
  s.lines.clear();
  s.linesFrame = -1;
  s.random.Seed(config.seedGiven ? config.seed : ClockSeed());
  s.randomSeeded = true;
  s.dataFolder.clear();
  s.assetsFolder.clear();
  s.debugDraw = false;
  s.targetFrameRate = 60;
}

/// The state, reset when a different engine is running than the one it was made for.
State& ForCurrentEngine() {
  State& s = S();
  if (Engine::HasCurrent()) {
    Engine& e = Engine::Current();
    if (s.engine != &e) ResetState(s, &e, e.Config());
  }
  return s;
}

long long CurrentFrame() { return Engine::HasCurrent() ? Time::FrameCount() : -1; }

std::filesystem::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tallysnake";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tallysnake";
  return std::filesystem::current_path() / "tallysnake-data";
}

}  // namespace

void ServiceState::ResetForEngine(const EngineConfig& config) {
  ResetState(S(), Engine::HasCurrent() ? &Engine::Current() : nullptr, config);
}

// --- preferences -------------------------------------------------------------------

int Prefs::GetInt(std::string_view key, int defaultValue) {
  return Engine::Current().PrefsStore().Get(key).value_or(defaultValue);
}
void Prefs::SetInt(std::string_view key, int value) { Engine::Current().PrefsStore().Set(key, value); }
bool Prefs::HasKey(std::string_view key) { return Engine::Current().PrefsStore().Get(key).has_value(); }
void Prefs::DeleteKey(std::string_view key) { Engine::Current().PrefsStore().Delete(key); }
std::string Prefs::SaveProblem() { return Engine::Current().PrefsStore().SaveProblem(); }

// --- log ---------------------------------------------------------------------------

void Debug::Log(std::string_view line) {
  State& s = ForCurrentEngine();
  // Long unattended runs log without end; keep the most recent lines only.
  constexpr std::size_t kKeep = 50000;
  if (s.captured.size() >= 2 * kKeep) s.captured.erase(s.captured.begin(), s.captured.begin() + kKeep);
  s.captured.emplace_back(line);
  const bool echo = !Engine::HasCurrent() || Engine::Current().Config().echoLogToStderr;
  if (echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

const std::vector<std::string>& Debug::Captured() { return ForCurrentEngine().captured; }
void Debug::ClearCapture() { ForCurrentEngine().captured.clear(); }

void Debug::DrawLine(Vector3 from, Vector3 to, Color color) {
  State& s = ForCurrentEngine();
  // Lines live for one frame: the first line of a new frame drops the old ones.
  const long long frame = CurrentFrame();
  if (s.linesFrame != frame) {
    s.lines.clear();
    s.linesFrame = frame;
  }
  s.lines.push_back({from, to, color});
}

const std::vector<Debug::Line>& Debug::DebugLines() {
  static const std::vector<Line> kNone;
  State& s = ForCurrentEngine();
  return s.linesFrame == CurrentFrame() ? s.lines : kNone;
}
bool Debug::DebugDrawEnabled() { return ForCurrentEngine().debugDraw; }
void Debug::SetDebugDraw(bool on) { ForCurrentEngine().debugDraw = on; }

// --- random --------------------------------------------------------------------------

namespace {
Xoshiro256& Generator() {
  State& s = ForCurrentEngine();
  if (!s.randomSeeded) {
    s.random.Seed(ClockSeed());
    s.randomSeeded = true;
  }
  return s.random;
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
  State& s = ForCurrentEngine();
  s.random.Seed(seed);
  s.randomSeeded = true;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(Generator().Below(span)));
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float u = Generator().Unit();
  if (u >= 1.0f) return maxInclusive;  // exact top, free of rounding in the product
  const float v = minInclusive + (maxInclusive - minInclusive) * u;
  // Rounding may step one ulp past an end; the contract says both ends are the limits.
  const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
  return std::clamp(v, lo, hi);
}

float Random::Value() { return Generator().Unit(); }

Quaternion Random::RotationUniform() {
  // Shoemake's method: three uniforms give a quaternion uniform on the 3-sphere.
  Xoshiro256& g = Generator();
  const double u1 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double u2 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double u3 = static_cast<double>(g.Next() >> 11) / 9007199254740992.0;
  const double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
  const double t2 = 2.0 * std::numbers::pi * u2, t3 = 2.0 * std::numbers::pi * u3;
  // glm::quat(w, x, y, z)
  return glm::normalize(Quaternion(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
                                   static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3))));
}

// --- haptics, analytics ----------------------------------------------------------------

namespace {
bool gHapticsEnabled = true;
}
void Haptics::Light() {
  if (gHapticsEnabled) Engine::Current().HapticsDevice().Pulse(false);
}
void Haptics::Heavy() {
  if (gHapticsEnabled) Engine::Current().HapticsDevice().Pulse(true);
}
void Haptics::SetEnabled(bool enabled) { gHapticsEnabled = enabled; }
bool Haptics::Enabled() { return gHapticsEnabled; }

bool Analytics::IsInitialized() { return Engine::Current().AnalyticsService().IsInitialized(); }
void Analytics::DesignEvent(std::string_view name, float value) {
  Engine::Current().AnalyticsService().DesignEvent(name, value);
}
void Analytics::LevelStarted(int level) { Engine::Current().AnalyticsService().LevelStarted(level); }

// --- screen and application ----------------------------------------------------------

int Screen::Width() { return Engine::HasCurrent() ? Engine::Current().Config().screenWidth : 1080; }
int Screen::Height() { return Engine::HasCurrent() ? Engine::Current().Config().screenHeight : 1920; }
ScreenInsets Screen::SafeInsets() {
  if (!Engine::HasCurrent()) return {};
  const EngineConfig& config = Engine::Current().Config();
  ScreenInsets in = config.safeInsets;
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
  fit(in.top, in.bottom, config.screenHeight);
  fit(in.left, in.right, config.screenWidth);
  return in;
}
float Screen::Dpi() { return Engine::HasCurrent() ? Engine::Current().Config().dpi : 0.0f; }

int Application::TargetFrameRate() { return ForCurrentEngine().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { ForCurrentEngine().targetFrameRate = fps; }

const std::filesystem::path& Application::DataFolder() {
  State& s = ForCurrentEngine();
  if (s.dataFolder.empty()) {
    std::filesystem::path folder;
    if (Engine::HasCurrent()) folder = Engine::Current().Config().dataFolder;
    if (folder.empty()) folder = DefaultDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw DataError("Cannot create the data folder " + folder.string() + ": " + ec.message());
    s.dataFolder = folder;
  }
  return s.dataFolder;
}

const std::filesystem::path& Application::AssetsFolder() {
  State& s = ForCurrentEngine();
  if (s.assetsFolder.empty()) {
    std::filesystem::path folder;
    if (Engine::HasCurrent()) folder = Engine::Current().Config().assetsFolder;
    if (folder.empty()) {
      const char* env = std::getenv("TALLY_ASSETS_DIR");
      folder = (env && *env) ? std::filesystem::path(env) : std::filesystem::path(TALLY_ASSETS_DIR);
    }
    s.assetsFolder = folder;
  }
  return s.assetsFolder;
}

void Application::Quit() { Engine::Current().RequestQuit(); }
bool Application::IsHeadless() { return !Engine::HasCurrent() || Engine::Current().Config().headless; }
