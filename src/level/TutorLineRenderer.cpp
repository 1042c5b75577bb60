// The line stays at this object's height, so it lies flat on the ground whatever the
// snake's root does.
#include "level/TutorLineRenderer.h"

#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"
#include "snake/Snake.h"

void TutorLineRenderer::Awake() {
  auto* line = GetComponent<LineRenderer>();
  if (!line) throw MissingReferenceError(Describe() + ": needs a LineRenderer on its own object");
  _lineRend = Ref<LineRenderer>(line);
  if (PrefsWrapper::Level() > 1) _lineRend->SetEnabled(false);
}

void TutorLineRenderer::Update() {
  if (PrefsWrapper::Level() > 1) return;
  if (!_snake) {
    Destroy(gameObject);
    return;
  }
  const Vector3 here = transform.Position();
  Vector3 start = _snake->transform.Position();
  start.y = here.y;
  _lineRend->SetPosition(0, start);
  _lineRend->SetPosition(1, here);
}
