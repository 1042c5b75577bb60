// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "platform/render/RenderTypes.h"

#include "platform/base/Random.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Registry.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/MaterialTable.h"
#include "platform/render/Render.h"
#include "platform/ui/UI.h"

void RegisterRenderTypes() {
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<MeshFilter>("MeshFilter");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<Light>("Light");
  ComponentRegistry::Register<LineRenderer>("LineRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
  ComponentRegistry::Register<Outline>("Outline");
  ComponentRegistry::Register<Animator>("Animator");
  ComponentRegistry::Register<LimpFall>("LimpFall");
}
