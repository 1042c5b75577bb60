// One wallet: a link of the snake or a piece of food. Holds the digit, keeps the digit
// label in step with it, and grows by replacing itself with the next bigger wallet model.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Transform.h"
#include "snake/SnakePartFactory.h"

class Text;
class DigitCanvasLookOnCamera;
class Snake;
class SnakePartMovemet;
class SnakeActionsVisualizer;

class SnakePartEntity : public Component {
 public:
  /// The largest digit a wallet can reach: the largest power of two a 32-bit signed digit
  /// holds. A wallet there no longer doubles (GrowUp leaves it as it is).
  static constexpr int kMaxDigit = 1 << 30;

  bool IsHeadPart() const { return _isHeadPart; }
  void SetIsHeadPart(bool value) { _isHeadPart = value; }
  int PartDigit() const { return _partDigit; }

  /// Replaces this part by a fresh copy of `agregator.prefab` that takes its place in the
  /// chain; this part's object is destroyed at the end of the frame. With `isOnStart` the
  /// copy gets the row's digit and no effect; otherwise twice this part's digit and the
  /// grow-up effect. A head's copy stays the root's child and stays the head.
  void GrowUp(SnakePartFactory::PrefabNumberAgregator agregator, SnakeActionsVisualizer& visual, Snake& snake,
              bool isOnStart);
  /// Binds a freshly spawned part to `snake` with `digit`, following `forwardPart` (if
  /// given and this is not a head).
  void InitSnakePart(Snake& snake, int digit, Ref<Transform> forwardPart);
  /// Sets the digit and the label text.
  void ChangeDigit(int digit);
  /// One shot at the finish: the digit drops by one, kept within 0..99999.
  void OnShoot();
  /// Points this part's follower at `forwardPart` and recomputes its spacing.
  void SetSnakeMovementFrowardPart(Ref<Transform> forwardPart);
  /// Tells the camera rig of the snake about a new head digit.
  void ChaeckForCameraOffsetIncrease(int _partDigit);
  /// Hands this (new head) part to the level loop.
  void ChekForReadyGateOpen();
  /// Marks with outlines every wallet worth more than this part.
  void RecheckOutlines();
  void SetSnake(Ref<Snake> snake) { _snake = snake; }
  Ref<Snake> GetSnake() const { return _snake; }
  /// The digit label's transform (where the grow-up effect appears).
  Transform& GetDigitCanvasTransform() const;
  Ref<SnakePartMovemet> Movement() const { return _movement; }

  void Awake() override;
  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  int _partDigit = 2;
  Ref<Text> _textDigit;                          // the label showing the digit
  Ref<DigitCanvasLookOnCamera> _digitCanvasLook; // the label's turning component
  bool _isHeadPart = false;                      // only the snake's head
  Ref<Snake> _snake;                             // absent on food
  Ref<SnakePartMovemet> _movement;               // own follower
};
