#include "ui/ShowFPS.h"

#include "platform/base/Context.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"
#include "ui/DebugMode.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
struct PostedValues {
  std::map<std::string, ShowFPS::CustomValue> values;
};
}  // namespace

// The current engine's: a value posted in one run is not shown by the next.
std::map<std::string, ShowFPS::CustomValue>& ShowFPS::customValues() { return ContextSlot<PostedValues>().values; }

void ShowFPS::AddOrReplaceValue(const std::string& name, std::string_view value, float duration) {
  if (!CurrentContext()) return;  // no run, no overlay to show it
  auto& values = customValues();
  values.erase(name);
  values.emplace(name, CustomValue{std::string(value), duration, static_cast<float>(Time::TimeSinceLevelLoad())});
}

void ShowFPS::Fields(FieldVisitor& v) { v("deltaTime", deltaTime); }

// Real time, so the reading keeps going while the game is paused.
void ShowFPS::Update() { deltaTime += (Time::UnscaledDeltaTime() - deltaTime) * 0.1f; }

std::string ShowFPS::OverlayText() const {
  std::string text;
  BuildText(text);
  return text;
}

void ShowFPS::BuildText(std::string& out) const {
  char first[96];
  const float fps = deltaTime > 0 ? 1.0f / deltaTime : INFINITY;
  if (std::isfinite(fps))
    std::snprintf(first, sizeof first, "%.1f ms (%.0f fps)\n", deltaTime * 1000.0f, fps);
  else
    std::snprintf(first, sizeof first, "%.1f ms (Infinity fps)\n", deltaTime * 1000.0f);
  out.assign(first);
  bool firstLine = true;
  for (const auto& [name, entry] : customValues()) {
    if (!firstLine) out += '\n';
    out += name;
    out += ": ";
    out += entry.value;
    firstLine = false;
  }
}

void ShowFPS::OnGUI() {
  const int w = Screen::Width();
  const int h = Screen::Height();
  GUIStyle style;
  style.alignment = TextAnchor::UpperLeft;
  style.fontSize = FontSizeFor(h);
  style.textColor = Color{0, 0, 0.5f, 1};
  const Rect rect{0, 0, static_cast<float>(w), static_cast<float>(FontSizeFor(h))};
  // Players see the overlay only in debug mode, and only then is its text worth
  // formatting; expiry goes on either way, so switching it on shows only what is current.
  if (DebugMode::On()) {
    BuildText(_text);
    GUI::Label(rect, _text, style);
  }

  // Collected first, removed after: an entry is still drawn in the pass where it expires.
  // Compared in float, the precision the stamps were stored with, so that a line posted at
  // this very moment is never judged older than itself.
  const float now = static_cast<float>(Time::TimeSinceLevelLoad());
  _expired.clear();
  for (const auto& [name, entry] : customValues())
    if (now > entry.duration + entry.timestamp) _expired.push_back(name);
  for (const std::string& name : _expired) customValues().erase(name);
}
