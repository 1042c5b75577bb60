// Eight neighbours a cell, the diagonals at their true length: a way that may only turn by
// right angles looks longer across open ground than it is, and draws the snake into
// needless zigzags.
#include "util/PathGrid.h"

#include <algorithm>
#include <cmath>
#include <functional>

float PathGrid::Box::DistanceTo(Vector2 p) const {
  const Vector2 d = p - centre;
  float outside = 0;
  for (const Vector2& half : {halfX, halfZ}) {
    const float length = glm::length(half);
    if (length < 1e-6f) continue;
    const float along = std::abs(glm::dot(d, half / length)) - length;
    if (along > 0) outside += along * along;
  }
  return std::sqrt(outside);
}

void PathGrid::Reset(Vector2 min, Vector2 max, float cell) {
  _min = min;
  _cell = cell;
  _columns = std::max(1, static_cast<int>(std::ceil((max.x - min.x) / cell)));
  _rows = std::max(1, static_cast<int>(std::ceil((max.y - min.y) / cell)));
  const std::size_t n = static_cast<std::size_t>(_columns) * static_cast<std::size_t>(_rows);
  _closed.assign(n, 0);
  _depth.assign(n, 0.0f);
  _extra.assign(n, 0.0f);
  _way.assign(n, kUnreachable);
  _previous.assign(n, -1);
}

int PathGrid::IndexOf(Vector2 p) const {
  const int c = static_cast<int>(std::floor((p.x - _min.x) / _cell));
  const int r = static_cast<int>(std::floor((p.y - _min.y) / _cell));
  if (c < 0 || r < 0 || c >= _columns || r >= _rows) return -1;
  return r * _columns + c;
}

Vector2 PathGrid::CentreOf(int index) const {
  return {_min.x + (static_cast<float>(index % _columns) + 0.5f) * _cell,
          _min.y + (static_cast<float>(index / _columns) + 0.5f) * _cell};
}

void PathGrid::Close(const Box& box, float clearance, float soft) {
  const float reach = glm::length(box.halfX) + glm::length(box.halfZ) + clearance + soft;
  const int c0 = std::max(0, static_cast<int>(std::floor((box.centre.x - reach - _min.x) / _cell)));
  const int c1 = std::min(_columns - 1, static_cast<int>(std::floor((box.centre.x + reach - _min.x) / _cell)));
  const int r0 = std::max(0, static_cast<int>(std::floor((box.centre.y - reach - _min.y) / _cell)));
  const int r1 = std::min(_rows - 1, static_cast<int>(std::floor((box.centre.y + reach - _min.y) / _cell)));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const int i = r * _columns + c;
      const float d = box.DistanceTo(CentreOf(i));
      if (d < clearance) {
        _closed[static_cast<std::size_t>(i)] = 1;
        _depth[static_cast<std::size_t>(i)] = std::max(_depth[static_cast<std::size_t>(i)], clearance - d);
      }
      else if (soft > 0 && d < clearance + soft)
        _extra[static_cast<std::size_t>(i)] =
            std::max(_extra[static_cast<std::size_t>(i)], 2.0f * _cell * (1.0f - (d - clearance) / soft));
    }
}

bool PathGrid::IsOpen(Vector2 p) const {
  const int i = IndexOf(p);
  return i >= 0 && !_closed[static_cast<std::size_t>(i)];
}

void PathGrid::SearchFrom(Vector2 from) {
  std::fill(_way.begin(), _way.end(), kUnreachable);
  std::fill(_previous.begin(), _previous.end(), -1);
  _queue.clear();
  int start = IndexOf(from);
  if (start < 0) {  // off the grid: start from the nearest edge cell
    const int c = std::clamp(static_cast<int>(std::floor((from.x - _min.x) / _cell)), 0, _columns - 1);
    const int r = std::clamp(static_cast<int>(std::floor((from.y - _min.y) / _cell)), 0, _rows - 1);
    start = r * _columns + c;
  }
  // A start among closed cells (the head already near a wallet) may go on through closed
  // cells only until it first reaches an open one, and never deeper in: the way out,
  // never a way through.
  std::vector<std::uint8_t>& escaped = _escapedScratch;
  escaped.assign(_closed.size(), 0);
  _way[static_cast<std::size_t>(start)] = 0;
  escaped[static_cast<std::size_t>(start)] = !_closed[static_cast<std::size_t>(start)];
  const auto later = std::greater<std::pair<float, int>>();
  _queue.push_back({0.0f, start});
  constexpr int dc[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  constexpr int dr[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const float diagonal = _cell * 1.41421356f;
  while (!_queue.empty()) {
    std::pop_heap(_queue.begin(), _queue.end(), later);
    const auto [way, i] = _queue.back();
    _queue.pop_back();
    if (way > _way[static_cast<std::size_t>(i)]) continue;
    const int c = i % _columns, r = i / _columns;
    for (int k = 0; k < 8; ++k) {
      const int nc = c + dc[k], nr = r + dr[k];
      if (nc < 0 || nr < 0 || nc >= _columns || nr >= _rows) continue;
      const int j = nr * _columns + nc;
      const auto uj = static_cast<std::size_t>(j);
      if (_closed[uj] && escaped[static_cast<std::size_t>(i)]) continue;
      if (_closed[uj] && _depth[uj] > _depth[static_cast<std::size_t>(i)]) continue;  // out, never deeper in
      // A diagonal step must not cut the corner of a closed cell.
      if (k >= 4 && escaped[static_cast<std::size_t>(i)] &&
          (_closed[static_cast<std::size_t>(r * _columns + nc)] || _closed[static_cast<std::size_t>(nr * _columns + c)]))
        continue;
      const float next = way + (k < 4 ? _cell : diagonal) + _extra[uj];
      if (next >= _way[uj]) continue;
      _way[uj] = next;
      _previous[uj] = i;
      escaped[uj] = escaped[static_cast<std::size_t>(i)] || !_closed[uj];
      _queue.push_back({next, j});
      std::push_heap(_queue.begin(), _queue.end(), later);
    }
  }
}

int PathGrid::NearestReached(Vector2 to, float slack) const {
  const int own = IndexOf(to);
  if (own >= 0 && _way[static_cast<std::size_t>(own)] < kUnreachable) return own;
  if (slack <= 0) return -1;
  // The goal's own cell may be closed (food lying against a bigger wallet): the nearest
  // reached cell within `slack` of it stands in for it.
  const int span = static_cast<int>(std::ceil(slack / _cell));
  const float gc = (to.x - _min.x) / _cell, gr = (to.y - _min.y) / _cell;
  int best = -1;
  float bestDistance = slack;
  for (int r = static_cast<int>(gr) - span; r <= static_cast<int>(gr) + span; ++r)
    for (int c = static_cast<int>(gc) - span; c <= static_cast<int>(gc) + span; ++c) {
      if (c < 0 || r < 0 || c >= _columns || r >= _rows) continue;
      const int i = r * _columns + c;
      if (_way[static_cast<std::size_t>(i)] == kUnreachable) continue;
      const float d = glm::length(CentreOf(i) - to);
      if (d <= bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
  return best;
}

float PathGrid::WayTo(Vector2 to, float slack) const {
  const int i = NearestReached(to, slack);
  return i < 0 ? kUnreachable : _way[static_cast<std::size_t>(i)];
}

bool PathGrid::ClearLine(Vector2 from, Vector2 to) const {
  const float length = glm::length(to - from);
  const int samples = std::max(1, static_cast<int>(std::ceil(length / (0.5f * _cell))));
  for (int k = 1; k <= samples; ++k) {
    const int i = IndexOf(from + (to - from) * (static_cast<float>(k) / static_cast<float>(samples)));
    if (i < 0 || _closed[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

std::optional<Vector2> PathGrid::StepToward(Vector2 to, Vector2 from, float ahead, float slack, bool straighten) const {
  int i = NearestReached(to, slack);
  if (i < 0) return std::nullopt;
  if (straighten) {
    // The farthest point of the way that a straight run reaches: the grid's own steps turn
    // by eighths of a circle, and followed cell by cell they would zigzag.
    if (ClearLine(from, to)) return to;
    for (int j = i; j >= 0; j = _previous[static_cast<std::size_t>(j)])
      if (ClearLine(from, CentreOf(j))) return CentreOf(j);
  }
  const int at = IndexOf(from);
  if (at >= 0 && _way[static_cast<std::size_t>(at)] < kUnreachable) ahead += _way[static_cast<std::size_t>(at)];
  if (_way[static_cast<std::size_t>(i)] <= ahead) return to;
  while (_previous[static_cast<std::size_t>(i)] >= 0 && _way[static_cast<std::size_t>(_previous[static_cast<std::size_t>(i)])] > ahead)
    i = _previous[static_cast<std::size_t>(i)];
  return CentreOf(i);
}
