// The snake's chain: its parts sorted by digit (the largest, the head, last), and the three
// routines that eat food, append a new part and merge equal parts. Also restores the head's
// digit carried over from the last finished level, and the road and finish hooks.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

#include <vector>

class SnakePartEntity;
class SnakePartFactory;
class SnakeActionsVisualizer;

class Snake : public Component {
 public:
  /// The chain, ascending by digit after every step of every routine.
  const std::vector<Ref<SnakePartEntity>>& SnakeParts() const { return _snakeParts; }
  /// Sorts the chain (stable, by digit) and returns its last part: in play, the head.
  SnakePartEntity& GetMainPart();

  /// Eat routine for one food wallet; the food's digit is read before the first wait, so
  /// the food object may go right after this is started. No effect while any chain
  /// routine runs.
  Routine OnPartEated(Ref<SnakePartEntity> food);
  /// Inserts a new part of `foodDigit` at its place by value (after a wave down the chain).
  Routine AppendPart(int foodDigit);
  /// Merges the first pair of equal parts (0.1 s pause, 0.2 s move) and starts itself again
  /// until no two parts share a digit.
  Routine CombinePartsInsideSnakeIfItPossible();
  /// Grows `partToGrowUp` to the double of its digit.
  void GrowUpPart(SnakePartEntity& partToGrowUp, SnakePartEntity& partGrowUpWith);
  /// `newPart` takes `oldPart`'s place in the chain; followers are re-linked.
  void AddPartToListRemoveOld(SnakePartEntity& newPart, SnakePartEntity& oldPart);
  /// Every part but the last follows the next larger one.
  void ReorganizeMovementOfParts();
  /// Grows the head to the stored "LastLevelDigit" (no effect) unless it is 2.
  void GrowUpOnStart();
  /// Debug key Q: the head takes the next doubled test digit.
  void TestGrowUpMainPart();
  /// Road: followers take their height from the part ahead.
  void ChangeNotMainPartsMovemingPattern();
  /// Finish: the snake neither eats nor steers any more.
  void PrepareSnakeToFinishStage();
  /// Hides every part but the head (they stay in the chain).
  void DestroyTail();
  Ref<Transform> GetCameraTransform() const { return _camera; }

  bool IsEating() const { return _isEating; }
  bool IsCombining() const { return _isCombining; }
  bool IsAppending() const { return _isAppending; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  void SortParts();
  void GrowUpPartByDigit(SnakePartEntity& partToGrowUp, int partnerDigit);
  /// The part exists and is shown, or is hidden only because the tail is (the head shows).
  bool StillInPlay(const Ref<SnakePartEntity>& part) const;

  Ref<Transform> _camera;                       // the camera rig (CameraController)
  std::vector<Ref<SnakePartEntity>> _snakeParts;
  Ref<SnakePartFactory> _factory;
  Ref<SnakeActionsVisualizer> _visualizator;
  bool _isEating = false;
  bool _isCombining = false;
  bool _isAppending = false;
  int _testDigit = 2;                           // debug key only
  bool _isTailHidden = false;                   // DestroyTail has hidden the tail
};
