// Registration of the loader tests' components.
#include "Probe.h"

#include "platform/core/Registry.h"

// Gives the visitor each field under the name used in scene files. The order shows in the loader's
// unknown-field message, "known fields: flag, count", and pings stays out because it is test
// state, not data.
void Probe::Fields(FieldVisitor& v) {
  static constexpr const char* kModeNames[] = {"Walk", "Run", "Swim"};
  v("flag", flag);
  v("count", count);
  v("big", big);
  v("speed", speed);
  v("label", label);
  v("size", size);
  v("offset", offset);
  v("extra", extra);
  v("turn", turn);
  v("tint", tint);
  VisitEnumField(v, "mode", mode, kModeNames);
  v("spawn", spawn);
  v("target", target);
  v("anchor", anchor);
  v("buddy", buddy);
  v("numbers", numbers);
  v("rows", rows);
  v("friends", friends);
  v("onClick", onClick);
}

REGISTER_COMPONENT(Probe);
REGISTER_COMPONENT(Other);
REGISTER_COMPONENT(AwakeReader);
REGISTER_ACTION(Probe, Ping);
