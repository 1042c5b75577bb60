// The static service facades: each forwards to a backend of the current engine's ServiceState, or
// keeps a small setting there (folders, the frame-rate goal, the quit request).
#include "platform/services/Services.h"

#include "platform/base/Context.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/services/Audio.h"
#include "platform/services/ServiceState.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

ServiceState::ServiceState() = default;
ServiceState::~ServiceState() = default;

namespace services_internal {

ServiceState& S() {
  ServiceState* s = SOrNull();
  if (!s) context_detail::ThrowNoEngine("the engine");
  return *s;
}

ServiceState* SOrNull() {
  const EngineContext* c = CurrentContext();
  return c ? c->services : nullptr;
}

std::filesystem::path DefaultDataFolder() {
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tallysnake";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tallysnake";
  return std::filesystem::current_path() / "tallysnake-data";
}

}  // namespace services_internal

using services_internal::S;

// --- preferences -------------------------------------------------------------------

int Prefs::GetInt(std::string_view key, int defaultValue) { return S().prefs->Get(key).value_or(defaultValue); }
void Prefs::SetInt(std::string_view key, int value) { S().prefs->Set(key, value); }
bool Prefs::HasKey(std::string_view key) { return S().prefs->Get(key).has_value(); }
void Prefs::DeleteKey(std::string_view key) { S().prefs->Delete(key); }
std::string Prefs::SaveProblem() {
  // Whether saves work is only known once what the frame changed has been written.
  S().prefs->WritePending();
  return S().prefs->SaveProblem();
}

// --- haptics, analytics ----------------------------------------------------------------

void Haptics::Light() {
  // S() runs before the switch is tested, so a pulse without an engine throws even when haptics
  // would be off.
  if (ServiceState& s = S(); s.hapticsEnabled) s.haptics->Pulse(false);
}
void Haptics::Heavy() {
  if (ServiceState& s = S(); s.hapticsEnabled) s.haptics->Pulse(true);
}
// The switch is the running engine's; with none there is nothing to switch (a new engine
// starts with it on, and the game hands it the player's setting as it wakes).
void Haptics::SetEnabled(bool enabled) {
  if (ServiceState* s = services_internal::SOrNull()) s->hapticsEnabled = enabled;
}
bool Haptics::Enabled() {
  const ServiceState* s = services_internal::SOrNull();
  return !s || s->hapticsEnabled;
}

bool Analytics::IsInitialized() { return S().analytics->IsInitialized(); }
void Analytics::DesignEvent(std::string_view name, float value) { S().analytics->DesignEvent(name, value); }
void Analytics::LevelStarted(int level) { S().analytics->LevelStarted(level); }

// --- application ---------------------------------------------------------------------

// The frame-rate goal answers without an engine too: the default a new engine starts with.
int Application::TargetFrameRate() {
  ServiceState* s = services_internal::SOrNull();
  return s ? s->targetFrameRate : kDefaultTargetFrameRate;
}
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

const std::filesystem::path& Application::DataFolder() {
  ServiceState& s = S();
  std::filesystem::path& resolved = s.dataFolder;
  if (resolved.empty()) {
    std::filesystem::path folder = s.dataFolderSetting;
    if (folder.empty()) folder = services_internal::DefaultDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw DataError("Cannot create the data folder " + folder.string() + ": " + ec.message());
    resolved = folder;
  }
  return resolved;
}

const std::filesystem::path& Application::AssetsFolder() { return engine_internal::AssetsFolder(); }

void Application::Quit() { S().quitRequested = true; }
bool Application::IsHeadless() {
  ServiceState* s = services_internal::SOrNull();
  return !s || s->headless;
}
