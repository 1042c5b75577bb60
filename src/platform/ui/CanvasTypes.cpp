// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "platform/ui/CanvasTypes.h"

#include "platform/base/ScratchList.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/motion/Tween.h"
#include "platform/ui/UI.h"

void RegisterCanvasTypes() {
  ComponentRegistry::Register<Canvas>("Canvas");
  ComponentRegistry::Register<RectTransform>("RectTransform");
  ComponentRegistry::Register<Text>("Text");
  ComponentRegistry::Register<Image>("Image");
  ComponentRegistry::Register<Slider>("Slider");
  ComponentRegistry::Register<Button>("Button");
  ComponentRegistry::Register<Joystick>("Joystick");
  ComponentRegistry::Register<Popup>("Popup");
}
