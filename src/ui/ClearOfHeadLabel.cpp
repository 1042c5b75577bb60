#include "ui/ClearOfHeadLabel.h"

#include "platform/core/GameObject.h"
#include "platform/render/CameraView.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"

void ClearOfHeadLabel::Fields(FieldVisitor& v) { v("gap", gap); }

// A pop-up comes out in the middle of a frame (the eat happens in a physics step) and its
// first frame is drawn before its first LateUpdate, where the head is only then final (a
// growth swaps it, a punch swells it): the text waits one frame, unseen, to be placed.
void ClearOfHeadLabel::Awake() {
  Text* text = gameObject.GetComponentInChildren<Text>();
  if (!text || &text->gameObject == &gameObject) return;  // the face must be a child to move
  _text = Ref<Text>(*text);
  text->SetEnabled(false);
}

void ClearOfHeadLabel::LateUpdate() {
  if (!_text) return;
  Text& text = *_text;
  if (!text.Enabled()) text.SetEnabled(true);
  Transform& face = text.transform;
  const Camera* camera = Camera::Main();
  Snake* snake = FindObjectOfType<Snake>();
  if (!camera || !snake || snake->SnakeParts().empty()) return;
  const Text* head = snake->GetMainPart().gameObject.GetComponentInChildren<Text>();
  if (!head || !head->IsActiveAndEnabled() || head->text.empty()) return;

  const int w = Screen::Width(), h = Screen::Height();
  const CameraView view = CameraView::Of(camera, w, h);
  face.SetPosition(transform.Position() + view.right * _push);
  const Rect mine = view.LabelBox(text), theirs = view.LabelBox(*head);
  if (mine.width <= 0 || theirs.width <= 0) return;
  const float g = gap * static_cast<float>(h) / 1920.0f;
  const bool overlap = mine.x < theirs.x + theirs.width + g && theirs.x < mine.x + mine.width + g &&
                       mine.y < theirs.y + theirs.height + g && theirs.y < mine.y + mine.height + g;
  if (!overlap) return;
  // Out the side it is already on (right when the two stand centred), as far as it takes.
  const bool right = mine.x + mine.width / 2 >= theirs.x + theirs.width / 2;
  const float pixels = right ? theirs.x + theirs.width + g - mine.x : mine.x + mine.width - (theirs.x - g);
  const auto from = view.ToScreen(face.Position());
  const auto to = view.ToScreen(face.Position() + view.right);
  if (!from || !to || to->x - from->x < 1e-3f) return;
  _push += (right ? 1.0f : -1.0f) * pixels / (to->x - from->x);
  face.SetPosition(transform.Position() + view.right * _push);
}
