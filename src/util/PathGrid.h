// A flat grid over the stage on which the head's centre may or may not stand: cells from
// which a head of a given reach would touch a wallet bigger than itself are closed. One
// search from the head gives the length of the way to every cell, so that the autopilot
// can tell food behind a wall of bigger wallets from food in the open, and find the way
// round such a wall instead of pressing against it. Level tests use the same search to
// tell whether a layout leaves a head of some size a way to the key at all.
#pragma once

#include "platform/base/Math.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class PathGrid {
 public:
  /// A turned box lying on the stage: its centre and its two flat half sides (x, z).
  struct Box {
    Vector2 centre;
    Vector2 halfX, halfZ;
    /// Distance from `p` to the box's outline, 0 inside.
    float DistanceTo(Vector2 p) const;
  };

  static constexpr float kUnreachable = std::numeric_limits<float>::infinity();

  /// An open grid over the rectangle `min`..`max` (world x, z) in square cells of `cell`.
  void Reset(Vector2 min, Vector2 max, float cell);
  /// Closes every cell whose centre lies nearer than `clearance` to the box, and makes
  /// the cells up to `clearance + soft` from it dearer to pass, the nearer the dearer.
  void Close(const Box& box, float clearance, float soft = 0);

  /// Finds the way from `from` to every open cell. A start inside a closed cell still
  /// searches, leaving it through the cells nearest the open ones.
  void SearchFrom(Vector2 from);
  /// The way's length to `to` (its cell or the nearest open one within `slack`), or
  /// kUnreachable.
  float WayTo(Vector2 to, float slack = 0) const;
  /// Where to head for on the way to `to`: the farthest point of the way in a straight,
  /// open run from `from` (the goal itself when that is open), else the point `ahead`
  /// units on along the way. `from` is the search's start or a point the mover has got to
  /// along the way since. Empty without a way.
  /// Without `straighten`, always the point `ahead` units on along the way.
  std::optional<Vector2> StepToward(Vector2 to, Vector2 from, float ahead, float slack = 0, bool straighten = true) const;

  bool IsOpen(Vector2 p) const;
  /// Does the straight run from `from` to `to` cross open cells only?
  bool ClearLine(Vector2 from, Vector2 to) const;
  int Columns() const { return _columns; }
  int Rows() const { return _rows; }

 private:
  int IndexOf(Vector2 p) const;  ///< -1 off the grid
  Vector2 CentreOf(int index) const;
  int NearestReached(Vector2 to, float slack) const;  ///< -1 when none

  Vector2 _min{0, 0};
  float _cell = 1;
  int _columns = 0, _rows = 0;
  std::vector<std::uint8_t> _closed;
  std::vector<float> _depth;   ///< how far inside the clearance of the nearest box a closed cell lies
  std::vector<float> _extra;   ///< cost of entering a cell beyond its length
  std::vector<float> _way;     ///< from the last search's start
  std::vector<int> _previous;  ///< the cell the way came from, -1 at the start
  /// The search's cells still to take, as (way, cell) keys, lowest first; kept between
  /// searches.
  struct Queue {
    static constexpr long long kRing = 32;  ///< bands ahead of the one taken: a step spans at most 28
    std::vector<std::uint64_t> ring[kRing];
    std::vector<std::uint64_t> far;  ///< keys kRing bands or more ahead
    float perBand = 1;               ///< bands a unit of way
    long long band = 0;              ///< the band being taken, ring[band % kRing]
    std::size_t taken = 0;           ///< keys of that band taken so far
    bool sorted = false;             ///< that band is in order
    std::size_t count = 0;
    void Clear(float width);
    bool Empty() const { return count == 0; }
    long long BandOf(float way) const { return static_cast<long long>(way * perBand); }
    void Push(float way, std::uint64_t key) {
      ++count;
      const long long b = BandOf(way);
      if (b > band && b - band < kRing) {
        ring[b % kRing].push_back(key);
      } else {
        PushSlow(b, key);
      }
    }
    std::uint64_t Pop() {
      std::vector<std::uint64_t>& now = ring[band % kRing];
      if (sorted && taken < now.size()) {
        --count;
        return now[taken++];
      }
      return PopSlow();
    }
    void PushSlow(long long b, std::uint64_t key);  ///< into the band being taken, or far ahead
    std::uint64_t PopSlow();  ///< sorts the band, or moves on to the next
  };
  Queue _queue;
  std::vector<std::uint8_t> _escapedScratch;  ///< per cell: its way has met an open cell
};
