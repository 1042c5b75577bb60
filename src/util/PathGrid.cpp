// Eight neighbours a cell, the diagonals at their true length: a way that may only turn by
// right angles looks longer across open ground than it is, and draws the snake into
// needless zigzags.
#include "util/PathGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// A box's outline with its sides' lengths and directions worked out once, for the many
/// cells a close measures against it; the same arithmetic as one measure, so the same
/// distances to the bit.
struct Outline {
  Vector2 centre;
  Vector2 unit[2];
  float length[2];
  int sides = 0;

  explicit Outline(const PathGrid::Box& box) : centre(box.centre) {
    for (const Vector2& half : {box.halfX, box.halfZ}) {
      const float l = glm::length(half);
      if (l < 1e-6f) continue;
      unit[sides] = half / l;
      length[sides++] = l;
    }
  }
  float DistanceTo(Vector2 p) const {
    const Vector2 d = p - centre;
    float outside = 0;
    for (int k = 0; k < sides; ++k) {
      const float along = std::abs(glm::dot(d, unit[k])) - length[k];
      if (along > 0) outside += along * along;
    }
    return std::sqrt(outside);
  }
};

/// A way's length and its cell as one key. Lengths are never negative, and non-negative
/// floats order as their bits do, so keys order as (length, cell): the order in which the
/// search settles cells, ties going to the lower cell.
std::uint64_t KeyOf(float way, int cell) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &way, sizeof bits);
  return (std::uint64_t{bits} << 32) | static_cast<std::uint32_t>(cell);
}
float WayOf(std::uint64_t key) {
  const auto bits = static_cast<std::uint32_t>(key >> 32);
  float way = 0;
  std::memcpy(&way, &bits, sizeof way);
  return way;
}

}  // namespace

float PathGrid::Box::DistanceTo(Vector2 p) const { return Outline(*this).DistanceTo(p); }

// The search takes cells in rising (way, cell) order. A step adds at least a cell's length,
// so keys are kept in bands no longer than a cell: a band is sorted once when its turn comes, and
// what the cells taken from it add falls in later bands. Adding is a push and taking is a
// read, where a heap would sift each key through its depth. The order taken is a heap's to
// the last key: a key that does land in the band being taken (or before it) is put in
// its place among the band's keys still to come.
namespace {
// Bands an eighth of a cell wide hold few keys each, and few keys sort fast.
constexpr float kBandsACell = 8;
}  // namespace

void PathGrid::Queue::Clear(float width) {
  for (std::vector<std::uint64_t>& b : ring) b.clear();
  far.clear();
  perBand = 1.0f / width;
  band = 0;
  taken = 0;
  sorted = false;
  count = 0;
}

void PathGrid::Queue::PushSlow(long long b, std::uint64_t key) {
  if (b <= band) {
    std::vector<std::uint64_t>& now = ring[band % kRing];
    if (sorted) {
      now.insert(std::upper_bound(now.begin() + static_cast<std::ptrdiff_t>(taken), now.end(), key), key);
    } else {
      now.push_back(key);
    }
  } else {
    far.push_back(key);
  }
}

std::uint64_t PathGrid::Queue::PopSlow() {
  for (;;) {
    std::vector<std::uint64_t>& now = ring[band % kRing];
    if (!sorted) {
      std::sort(now.begin() + static_cast<std::ptrdiff_t>(taken), now.end());
      sorted = true;
    }
    if (taken < now.size()) {
      --count;
      return now[taken++];
    }
    now.clear();
    taken = 0;
    sorted = false;
    ++band;
    if (far.empty()) continue;
    // Only keys more than a few cells beyond the way taken wait here.
    if (count == far.size()) {
      long long lowest = BandOf(WayOf(far.front()));
      for (const std::uint64_t key : far) lowest = std::min(lowest, BandOf(WayOf(key)));
      band = std::max(band, lowest);
    }
    std::size_t kept = 0;
    for (const std::uint64_t key : far) {
      const long long b = BandOf(WayOf(key));
      if (b - band < kRing) {
        ring[std::max(b, band) % kRing].push_back(key);
      } else {
        far[kept++] = key;
      }
    }
    far.resize(kept);
  }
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
  const Outline outline(box);
  for (int r = r0; r <= r1; ++r) {
    const float y = _min.y + (static_cast<float>(r) + 0.5f) * _cell;
    for (int c = c0; c <= c1; ++c) {
      const auto i = static_cast<std::size_t>(r * _columns + c);
      const float d = outline.DistanceTo({_min.x + (static_cast<float>(c) + 0.5f) * _cell, y});
      if (d < clearance) {
        _closed[i] = 1;
        _depth[i] = std::max(_depth[i], clearance - d);
      } else if (soft > 0 && d < clearance + soft) {
        _extra[i] = std::max(_extra[i], 2.0f * _cell * (1.0f - (d - clearance) / soft));
      }
    }
  }
}

bool PathGrid::IsOpen(Vector2 p) const {
  const int i = IndexOf(p);
  return i >= 0 && !_closed[static_cast<std::size_t>(i)];
}

void PathGrid::SearchFrom(Vector2 from) {
  // Only reached cells' previous cells are ever read, and each is written as it is reached.
  std::fill(_way.begin(), _way.end(), kUnreachable);
  _queue.Clear(_cell / kBandsACell);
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
  const auto ustart = static_cast<std::size_t>(start);
  _way[ustart] = 0;
  _previous[ustart] = -1;
  escaped[ustart] = !_closed[ustart];
  _queue.Push(0.0f, KeyOf(0.0f, start));
  const int columns = _columns, rows = _rows;
  constexpr int dc[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  constexpr int dr[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const float diagonal = _cell * 1.41421356f;
  const std::uint8_t* closed = _closed.data();
  const float* depth = _depth.data();
  const float* extra = _extra.data();
  float* ways = _way.data();
  int* previous = _previous.data();
  std::uint8_t* out = escaped.data();
  while (!_queue.Empty()) {
    const std::uint64_t key = _queue.Pop();
    const float way = WayOf(key);
    const int i = static_cast<int>(static_cast<std::uint32_t>(key));
    if (way > ways[i]) continue;
    const int c = i % columns, r = i / columns;
    const bool escapedHere = out[i];
    // Each neighbour is judged on its own, and cells leave the queue in (way, cell) order
    // whatever order they went in, so the order of the eight does not matter.
    auto reach = [&](int j, float step) {
      const float next = way + step + extra[j];
      if (next >= ways[j]) return;
      ways[j] = next;
      previous[j] = i;
      out[j] = escapedHere || !closed[j];
      _queue.Push(next, KeyOf(next, j));
    };
    if (escapedHere && c > 0 && r > 0 && c < columns - 1 && r < rows - 1) {
      // Out in the open, away from the grid's edge: what nearly every cell of a search is.
      // Closed cells stay shut, and a diagonal step must not cut the corner of one.
      const bool e = closed[i + 1], w = closed[i - 1], n = closed[i + columns], s = closed[i - columns];
      if (!e) reach(i + 1, _cell);
      if (!w) reach(i - 1, _cell);
      if (!n) reach(i + columns, _cell);
      if (!s) reach(i - columns, _cell);
      if (!e && !n && !closed[i + columns + 1]) reach(i + columns + 1, diagonal);
      if (!e && !s && !closed[i - columns + 1]) reach(i - columns + 1, diagonal);
      if (!w && !n && !closed[i + columns - 1]) reach(i + columns - 1, diagonal);
      if (!w && !s && !closed[i - columns - 1]) reach(i - columns - 1, diagonal);
      continue;
    }
    const float depthHere = depth[i];
    for (int k = 0; k < 8; ++k) {
      const int nc = c + dc[k], nr = r + dr[k];
      if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
      const int j = nr * columns + nc;
      if (closed[j] && (escapedHere || depth[j] > depthHere)) continue;  // out, never deeper in
      // A diagonal step must not cut the corner of a closed cell.
      if (k >= 4 && escapedHere && (closed[r * columns + nc] || closed[nr * columns + c])) continue;
      reach(j, k < 4 ? _cell : diagonal);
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
