// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "platform/motion/MotionTypes.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Time.h"
#include "platform/motion/Physics.h"
#include "platform/motion/Spline.h"

void RegisterMotionTypes() {
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<SplineComputer>("SplineComputer");
  ComponentRegistry::Register<SplineFollower>("SplineFollower");
}
