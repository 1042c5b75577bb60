/*
 * Each late update turns the robbers into wanted positions, lets Layout merge crowded read-outs
 * into rows, and writes the result to a pool of bars copied from the template. _wanted, _placed,
 * _group and _shownRobbers share one index per visible robber, and the bar at that index is used
 * for it. Bars are not tied to a robber: position, width, health and run text are all rewritten
 * each frame, so the indices may shift freely when a robber goes.
 */
#include "ui/RobberBars.h"

#include "finish/Robber.h"
#include "platform/base/ScratchList.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"
#include "ui/LevelHelpers.h"

#include <algorithm>
#include <cmath>

void RobberBars::Fields(FieldVisitor& v) {
  v("_template", _template);
  v("above", above);
  v("offset", offset);
  v("margin", margin);
  v("gap", gap);
  v("narrowest", narrowest);
}

// Rounds up, so 4.2 reads "5 m to go" and zero appears only when nothing is left; negative
// distances count as zero.
std::string RobberBars::RunLine(float metres) {
  return std::to_string(static_cast<long long>(std::ceil(std::max(metres, 0.0f)))) + " m to go";
}

namespace {

struct Box {
  float x0, y0, x1, y1;  // canvas units, y up
};

// Boxes touch when they are less than `gap` apart on both axes; exactly `gap` apart does not
// count.
bool Touch(const Box& a, const Box& b, float gap) {
  return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

// Lays out the row of every read-out in group `g` and returns the box the row covers.
Box LayRow(int g, const std::vector<RobberBars::Wanted>& wanted, const RobberBars::Shape& shape,
           std::vector<RobberBars::Placed>& placed, const std::vector<int>& group) {
  const std::size_t n = wanted.size();
  int count = 0;
  float sumX = 0, top = -1e30f;
  // n stands for "none yet"; on equal distances the earlier robber keeps the run line.
  std::size_t nearest = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] != g) continue;
    ++count;
    sumX += wanted[i].at.x;
    top = std::max(top, wanted[i].at.y);
    if (nearest == n || wanted[i].metres < wanted[nearest].metres) nearest = i;
  }
  // With the default shape, five bars could be 203.2 wide and stay at 200, while six get (1080 -
  // 80) / 6, about 166.7. The lower limit wins over fitting, so a very crowded row may be wider
  // than the canvas.
  const float fit = (2 * shape.half.x - shape.gap * static_cast<float>(count - 1)) / static_cast<float>(count);
  const float width = std::min(shape.bar.x, std::max(shape.narrowest, fit));
  const float total = width * static_cast<float>(count) + shape.gap * static_cast<float>(count - 1);
  // How far the row's centre may move from the middle; a row with no room to spare is centred.
  const float reach = shape.half.x - total / 2;
  const float cx = reach > 0 ? std::clamp(sumX / static_cast<float>(count), -reach, reach) : 0.0f;
  const float highest = shape.half.y - shape.bar.y / 2;
  // Leaves room for the run line below the bar: -960 + 14 + 4 + 56 = -886 with the default shape.
  // The check that follows matters because std::clamp needs its lower bound not to exceed the
  // upper.
  const float lowest = -shape.half.y + shape.bar.y / 2 + shape.runDrop + shape.run.y;
  const float y = lowest <= highest ? std::clamp(top, lowest, highest) : top;
  const float left = cx - total / 2;
  Box box{left, y - shape.bar.y / 2 - shape.runDrop - shape.run.y, cx + total / 2, y + shape.bar.y / 2};
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] != g) continue;
    // Its place across the row is its robber's across the screen (ties by the list's order).
    int rank = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (group[j] == g && (wanted[j].at.x < wanted[i].at.x || (wanted[j].at.x == wanted[i].at.x && j < i))) ++rank;
    RobberBars::Placed& p = placed[i];
    p.width = width;
    p.at = {left + width / 2 + static_cast<float>(rank) * (width + shape.gap), y};
    p.runShown = i == nearest;
    if (p.runShown) {
      // The run line may be wider than its bar, 320 against 200 by default, so the box grows to
      // cover it and neighbours are tested against the text too.
      box.x0 = std::min(box.x0, p.at.x - shape.run.x / 2);
      box.x1 = std::max(box.x1, p.at.x + shape.run.x / 2);
    }
  }
  return box;
}

}  // namespace

// Every read-out starts as its own group, labelled with its own index. A label is the lowest index
// in its group, which is how the loops recognise a row's representative and visit each row once.
void RobberBars::Layout(const std::vector<Wanted>& wanted, const Shape& shape, std::vector<Placed>& placed,
                        std::vector<int>& group) {
  const std::size_t n = wanted.size();
  placed.resize(n);
  group.resize(n);
  for (std::size_t i = 0; i < n; ++i) group[i] = static_cast<int>(i);
  // Rows that touch become one row, until none do: at most n - 1 joins.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a = 0; a < n && !joined; ++a) {
      if (group[a] != static_cast<int>(a)) continue;
      const Box boxA = LayRow(static_cast<int>(a), wanted, shape, placed, group);
      for (std::size_t b = a + 1; b < n && !joined; ++b) {
        if (group[b] != static_cast<int>(b)) continue;
        if (!Touch(boxA, LayRow(static_cast<int>(b), wanted, shape, placed, group), shape.gap)) continue;
        // Since a < b, relabelling b's members to a keeps the lowest index as the label. The
        // search then starts over, because the joined row has a new place and size and may touch
        // rows already passed.
        for (int& g : group)
          if (g == static_cast<int>(b)) g = static_cast<int>(a);
        joined = true;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (group[i] == static_cast<int>(i)) LayRow(static_cast<int>(i), wanted, shape, placed, group);
}

void RobberBars::LateUpdate() {
  if (!_template) return;
  const Canvas* canvas = UiLayout::CanvasOf(*_template);
  ScratchList<Robber*> found;  // a frame's walk must not allocate
  FindObjectsOfType(*found);
  const std::vector<Robber*>& robbers = *found;
  // One copy per robber, made as they come; a bar destroyed with its scene leaves no gap.
  std::erase_if(_bars, [](const Ref<RectTransform>& bar) { return !bar; });
  // The pool only grows here; bars beyond the visible robbers are hidden at the end and reused
  // later.
  while (_bars.size() < robbers.size()) {
    GameObject& copy = Instantiate(_template->gameObject, _template->transform.Position(), Quaternion{1, 0, 0, 0},
                                   _template->transform.Parent());
    _bars.emplace_back(copy.GetComponent<RectTransform>());
  }
  // Both lists are filled together, so a robber with no canvas point is left out of both and the
  // indices still match.
  _wanted.clear();
  _shownRobbers.clear();
  if (canvas && canvas->ScaleFactor() > 0)
    for (Robber* robber : robbers) {
      // A bigger robber (a boss) stands taller: its bar keeps clear of its hat.
      const float overHead = above * robber->transform.LossyScale().y;
      const auto at = CanvasPointOf(*canvas, robber->transform.Position() + Vector3{0, overHead, 0}, offset);
      if (!at) continue;
      _wanted.push_back({*at, robber->RunLeft() * robber->RunLength()});
      _shownRobbers.push_back(robber);
    }

  Shape shape;
  shape.bar = _template->sizeDelta;
  if (const Text* run = _template->gameObject.GetComponentInChildren<Text>(true))
    if (const auto* box = run->GetComponent<RectTransform>()) {
      shape.run = box->sizeDelta;
      // The position is y up and the drop is measured downwards, hence the sign change.
      shape.runDrop = -box->anchoredPosition.y;
    }
  if (canvas) {
    const Rect area = UiLayout::CanvasRect(*canvas);
    const float scale = std::max(canvas->ScaleFactor(), 1e-6f);
    // Dividing by the scale gives canvas units and the 2 halves the size; the small minimum keeps
    // a zero scale from dividing by zero.
    shape.half = Vector2{area.width, area.height} / (2 * scale) - Vector2{margin, margin};
  }
  shape.gap = gap;
  shape.narrowest = narrowest;
  Layout(_wanted, shape, _placed, _group);

  for (std::size_t k = 0; k < _shownRobbers.size(); ++k) {
    const Robber& robber = *_shownRobbers[k];
    // In range because the pool holds at least one bar per robber found, and the shown robbers are
    // a subset of those.
    RectTransform& bar = *_bars[k];
    if (!bar.gameObject.ActiveSelf()) bar.gameObject.SetActive(true);
    bar.anchoredPosition = _placed[k].at;
    bar.sizeDelta = {_placed[k].width, shape.bar.y};
    // A maximum of zero or less shows an empty bar instead of dividing by it.
    if (auto* health = bar.GetComponent<Slider>())
      health->value = robber.MaxHp() > 0 ? std::clamp(robber.Hp() / robber.MaxHp(), 0.0f, 1.0f) : 0.0f;
    if (auto* run = bar.gameObject.GetComponentInChildren<Text>()) {
      run->text = RunLine(robber.RunLeft() * robber.RunLength());
      if (run->Enabled() != _placed[k].runShown) run->SetEnabled(_placed[k].runShown);
    }
  }
  for (std::size_t i = _shownRobbers.size(); i < _bars.size(); ++i)
    if (_bars[i] && _bars[i]->gameObject.ActiveSelf()) _bars[i]->gameObject.SetActive(false);
}
