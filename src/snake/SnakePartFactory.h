// The digit factory: maps a wallet digit to the model template and scale factor of the
// wallet that shows it. The snake's root carries one for the chain; the food spawner and
// every basic food wallet carry their own.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

#include <vector>

class SnakePartFactory : public Component {
 public:
  /// One row of the table: which template shows `digit` and how much to scale a copy.
  struct PrefabNumberAgregator {
    Prefab prefab;            ///< model template of the wallet
    int digit = 2;            ///< the digit this row stands for
    float scaleFactor = 1;    ///< multiplies a spawned copy's local scale on all axes
    void Fields(FieldVisitor& v) {
      v("prefab", prefab);
      v("digit", digit);
      v("scaleFactor", scaleFactor);
      CheckExtent(v, "scaleFactor", scaleFactor);
    }
  };

  /// The first row whose digit matches; otherwise (logging "not found in agregators!!!!
  /// digit: N", once a run for each digit) a copy of the last row with this digit and the template of MagicPrefab.
  /// Throws DataError when the table is empty.
  PrefabNumberAgregator GetPrefabAgregatorByDigit(int digit) const;
  /// Template for a digit without a row: row 5 + (log2(digit) mod (N - 6)), so rows 5..N-2
  /// are reused in a cycle. Tables of fewer than seven rows give the last row's template.
  Prefab MagicPrefab(int digit) const;

  const std::vector<PrefabNumberAgregator>& Rows() const { return _moneyModelsPrefabs; }
  void SetRows(std::vector<PrefabNumberAgregator> rows) { _moneyModelsPrefabs = std::move(rows); }

  void Fields(FieldVisitor& v) override { v("_moneyModelsPrefabs", _moneyModelsPrefabs); }

 private:
  std::vector<PrefabNumberAgregator> _moneyModelsPrefabs;  // order matters: first match wins
};
