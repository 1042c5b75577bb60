#include "ui/RobberBars.h"

#include "finish/Robber.h"
#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"
#include "ui/LevelHelpers.h"

#include <cmath>

void RobberBars::Fields(FieldVisitor& v) {
  v("_template", _template);
  v("above", above);
  v("offset", offset);
  v("margin", margin);
}

std::string RobberBars::RunLine(float metres) {
  return std::to_string(static_cast<long long>(std::ceil(std::max(metres, 0.0f)))) + " m to go";
}

void RobberBars::LateUpdate() {
  if (!_template) return;
  const Canvas* canvas = UiLayout::CanvasOf(*_template);
  ScratchList<Robber*> found;  // a frame's walk must not allocate
  FindObjectsOfType(*found);
  const std::vector<Robber*>& robbers = *found;
  // One copy per robber, made as they come; a felled robber's bar goes with its Robber.
  while (_bars.size() < robbers.size()) {
    GameObject& copy = Instantiate(_template->gameObject, _template->transform.Position(), Quaternion{1, 0, 0, 0},
                                   _template->transform.Parent());
    _bars.emplace_back(copy.GetComponent<RectTransform>());
  }
  std::size_t shown = 0;
  for (Robber* robber : robbers) {
    Ref<RectTransform>& bar = _bars[shown];
    if (!bar || !canvas) continue;
    const auto at = CanvasPointAt(*canvas, robber->transform.Position() + Vector3{0, above, 0}, offset, bar->sizeDelta, margin);
    if (!at) continue;
    ++shown;
    if (!bar->gameObject.ActiveSelf()) bar->gameObject.SetActive(true);
    bar->anchoredPosition = *at;
    if (auto* health = bar->GetComponent<Slider>())
      health->value = robber->MaxHp() > 0 ? std::clamp(robber->Hp() / robber->MaxHp(), 0.0f, 1.0f) : 0.0f;
    if (auto* run = bar->gameObject.GetComponentInChildren<Text>())
      run->text = RunLine(robber->RunLeft() * robber->RunLength());
  }
  for (std::size_t i = shown; i < _bars.size(); ++i)
    if (_bars[i] && _bars[i]->gameObject.ActiveSelf()) _bars[i]->gameObject.SetActive(false);
}
