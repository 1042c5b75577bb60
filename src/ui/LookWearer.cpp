/*
 * Each late update finds the snake, rereads the chosen look if that snake is a new one, then
 * compares the parts and the head marker's crown with the look and writes only what differs. The
 * cached index in _worn belongs to the snake held in _snake, so the two are set together.
 */
#include "ui/LookWearer.h"

#include "platform/core/GameObject.h"
#include "platform/render/Render.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "ui/HeadMarker.h"
#include "ui/SnakeLooks.h"

#include <string>

// After the frame's growth and merges, which put fresh parts in with their digit's colour.
void LookWearer::LateUpdate() {
  Snake* snake = FindObjectOfType<Snake>();
  if (!snake) return;
  // A choice changed while the same snake lives is not picked up here.
  if (_snake.Get() != &snake->gameObject) {
    _snake = Ref<GameObject>(&snake->gameObject);
    _worn = SnakeLooks::Chosen();
  }
  const SnakeLook& look = SnakeLooks::All()[static_cast<std::size_t>(_worn)];
  // An empty material name leaves the parts with the colours they already have.
  if (!look.walletMaterial.empty())
    for (const Ref<SnakePartEntity>& part : snake->SnakeParts()) {
      if (!part) continue;
      auto* renderer = part->gameObject.GetComponent<MeshRenderer>();
      if (renderer && (renderer->materials.empty() || renderer->materials[0] != look.walletMaterial))
        renderer->SetMaterial(look.walletMaterial);
    }
  if (const HeadMarker* marker = FindObjectOfType<HeadMarker>())
    if (GameObject* crown = marker->Crown().Get()) {
      if (auto* filter = crown->GetComponent<MeshFilter>(); filter && filter->mesh != look.decorationMesh)
        filter->mesh = std::string(look.decorationMesh);
      if (auto* renderer = crown->GetComponent<MeshRenderer>();
          renderer && (renderer->materials.empty() || renderer->materials[0] != look.decorationMaterial))
        renderer->SetMaterial(look.decorationMaterial);
    }
}
