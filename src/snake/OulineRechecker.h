// Marks danger after the head grows: wallets worth more than the head get their outline,
// all others lose it. A fresh one is added to every new head.
#pragma once

#include "platform/core/Component.h"

class OulineRechecker : public Component {
 public:
  /// Every active wallet with an Outline: enabled when its digit exceeds `digit`.
  void RecheckOutlines(int digit);
};
