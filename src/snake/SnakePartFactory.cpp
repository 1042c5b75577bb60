// Digit lookup for wallets. Digits past the authored table still get a model: the middle
// rows are cycled so that a long run keeps showing varied wallets.
#include "snake/SnakePartFactory.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

#include <cmath>
#include <string>

SnakePartFactory::PrefabNumberAgregator SnakePartFactory::GetPrefabAgregatorByDigit(int digit) const {
  if (_moneyModelsPrefabs.empty())
    throw DataError(Describe() + ": field '_moneyModelsPrefabs' is empty; add at least seven wallet rows");
  for (const PrefabNumberAgregator& row : _moneyModelsPrefabs)
    if (row.digit == digit) return row;
  // Past the table every spawn of a big digit asks again; once a run says it all.
  Debug::LogOnce("not found in agregators!!!! digit: " + std::to_string(digit));
  PrefabNumberAgregator fallback = _moneyModelsPrefabs.back();
  fallback.digit = digit;
  fallback.prefab = MagicPrefab(digit);
  return fallback;
}

Prefab SnakePartFactory::MagicPrefab(int digit) const {
  if (_moneyModelsPrefabs.empty())
    throw DataError(Describe() + ": field '_moneyModelsPrefabs' is empty; add at least seven wallet rows");
  const int rows = static_cast<int>(_moneyModelsPrefabs.size());
  // The cycle needs rows 5..N-2 to exist; a shorter table just repeats its biggest wallet.
  if (rows < 7) return _moneyModelsPrefabs.back().prefab;
  // log2 in double, narrowed to float, truncated: exact for powers of two. Digits below 1
  // (only the finish's shots reach them) count as exponent 0 rather than -infinity.
  int k = 0;
  if (digit >= 1) k = static_cast<int>(static_cast<float>(std::log2(static_cast<double>(digit))));
  return _moneyModelsPrefabs[static_cast<std::size_t>(5 + k % (rows - 6))].prefab;
}
