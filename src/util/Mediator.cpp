// The mediator's one piece of state, made on first use so that subscriptions from static
// initialisers of other files find it ready.
#include "util/Mediator.h"

std::unordered_map<std::type_index, std::shared_ptr<const void>>& Mediator::Subscribers() {
  static std::unordered_map<std::type_index, std::shared_ptr<const void>> subscribers;
  return subscribers;
}
