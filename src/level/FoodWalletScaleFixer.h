// Scales a food wallet to the model scale the digit factory gives for its digit, so basic
// food looks the same size as a chain part of the same digit.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class SnakePartFactory;

class FoodWalletScaleFixer : public Component {
 public:
  void Awake() override;
  void Fields(FieldVisitor& v) override { v("_factory", _factory); }

 private:
  Ref<SnakePartFactory> _factory;  // on the wallet's own object
};
