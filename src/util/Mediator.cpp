// The mediator's one piece of state: a hub per engine, in a slot of its context.
#include "util/Mediator.h"

#include "platform/base/Context.h"

namespace {
struct Hub {
  std::unordered_map<std::type_index, std::shared_ptr<const void>> subscribers;
};
}  // namespace

Mediator::Map& Mediator::Subscribers() { return ContextSlot<Hub>().subscribers; }

Mediator::Map* Mediator::SubscribersOrNull() {
  EngineContext* context = CurrentContext();
  return context ? &context->slots.Get<Hub>().subscribers : nullptr;
}
