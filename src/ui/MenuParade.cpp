/*
 * Places the parade's children afresh every frame from the unscaled clock, so no position depends
 * on the frame before. Children below snakeLength follow SnakeAt, and the others swing around the
 * places stored in _rest on the first update.
 */
#include "ui/MenuParade.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/UI.h"

#include <cmath>

void MenuParade::Fields(FieldVisitor& v) {
  v("snakeLength", snakeLength);
  v("speed", speed);
  v("spacing", spacing);
  v("wave", wave);
  v("waveLength", waveLength);
  v("bob", bob);
  v("span", span);
}

Vector2 MenuParade::SnakeAt(int index, double seconds) const {
  const double loop = std::max(span, 1.0f);
  // With the defaults at 0 seconds, wallet 1 gives -130; fmod keeps the sign, so 1400 is added for
  // 1270, and centring makes it 570.
  double x = std::fmod(static_cast<double>(speed) * seconds - static_cast<double>(index) * spacing, loop);
  if (x < 0) x += loop;
  x -= loop / 2;
  const double y = wave * std::sin(6.283185307 * x / std::max(waveLength, 1.0f));
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Real time: the menu may open with the clock stopped (the pause panel's way out).
void MenuParade::Update() {
  const double t = Time::UnscaledTime();
  const auto children = transform.Children();
  if (!_restTaken) {
    // Read before anything moves; children without a RectTransform get a filler entry so that
    // _rest keeps the children's indices.
    for (Transform* child : children)
      if (auto* rect = child->GetComponent<RectTransform>()) _rest.push_back(rect->anchoredPosition);
      else _rest.push_back({0, 0});
    _restTaken = true;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto* rect = children[i]->GetComponent<RectTransform>();
    if (!rect) continue;
    const int index = static_cast<int>(i);
    if (index < snakeLength) {
      rect->anchoredPosition = SnakeAt(index, t);
    } else if (i < _rest.size()) {
      const float phase = static_cast<float>(t) * 2.2f + static_cast<float>(index) * 1.7f;
      rect->anchoredPosition = _rest[i] + Vector2{0, bob * std::sin(phase)};
    }
  }
}
