// The head's mouth: the snake root's own trigger box, sized like the head. Food wallets
// that enter it are eaten when they are not worth more than the head, and kill the snake
// otherwise.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

class BoxCollider;
class MeshFilter;
class Snake;
class SnakePartEntity;

class SnakeMoneyEater : public Component {
 public:
  /// The root's mesh takes `filter`'s mesh; the trigger box takes `boxcol`'s size times
  /// its transform's local scale, per axis (the centre stays).
  void RecalculateFilterAndCollider(MeshFilter& filter, BoxCollider& boxcol);

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(BoxCollider& other) override;
  void Fields(FieldVisitor& v) override;

 private:
  Ref<SnakePartEntity> _foodForTestOnly;  // debug key Y
  Ref<MeshFilter> _selfMeshFiler;
  Ref<BoxCollider> _selfCollider;
  Ref<Snake> _snake;
};
