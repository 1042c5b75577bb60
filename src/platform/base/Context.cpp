// The current-context pointer and the slot numbering.
#include "platform/base/Context.h"

#include <stdexcept>
#include <string>

namespace context_detail {

EngineContext* g_current = nullptr;
std::uint32_t g_currentSerial = 0;

std::uint32_t NewEngineSerial() {
  static std::uint32_t last = 0;
  return ++last;
}

void ThrowNoEngine(const char* what) {
  throw std::logic_error(std::string("No Engine is running; construct an Engine before using ") + what);
}

}  // namespace context_detail

EngineContext* SwapCurrentContext(EngineContext* context) {
  EngineContext* previous = context_detail::g_current;
  context_detail::g_current = context;
  context_detail::g_currentSerial = context ? context->serial : 0;
  return previous;
}

std::size_t ContextSlots::NextId() {
  static std::size_t next = 0;
  return next++;
}

void ContextSlots::Clear() {
  // Newest first; a destructor that reaches for a slot already gone finds it empty.
  while (!_order.empty()) {
    Made made = _order.back();
    _order.pop_back();
    _byId[made.id] = nullptr;
    made.destroy(made.object);
  }
}
