// Marks danger after the head grows: wallets worth more than the head get their outline,
// all others lose it. A new head gets one, kept for every later check on that head.
#pragma once

#include "platform/core/Component.h"

class OulineRechecker : public Component {
 public:
  /// Every active wallet with an Outline: enabled when its digit exceeds `digit`.
  void RecheckOutlines(int digit);
};
