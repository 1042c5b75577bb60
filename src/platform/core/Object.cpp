// Life records of engine objects: the shared part that handles keep after the object goes.
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

Object::Object() : _life(std::make_shared<Life>()) {
  _life->target = this;
  _life->engine = CurrentEngineSerial();
  // Room for the description a handle may read once this is gone, taken now with the
  // object, so that its destruction (an eaten wallet) allocates nothing.
  _life->description.reserve(48);
}

Object::~Object() {
  // Normally MarkDead ran at the end of the frame; this covers objects freed by their
  // owner without it (a scene torn down with the engine).
  if (_life) _life->target = nullptr;
}

void Object::MarkDead() {
  if (!_life->target) return;
  // The description is only ever read through a handle; with none left there is nobody
  // to tell, and a food wallet eaten every second need not build a string to go.
  if (_life.use_count() > 1) DescribeInto(_life->description);
  _life->target = nullptr;
}

std::string DemangledTypeName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}
