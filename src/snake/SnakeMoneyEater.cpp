// Eating and dying by food. The eat routine runs here, not on the chain, so that it reads
// the food's digit before the food is destroyed in the same call.
#include "snake/SnakeMoneyEater.h"

#include "flow/SDKwarapper.h"
#include "persistence/PrefsWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/motion/Physics.h"
#include "platform/core/Fields.h"
#include "platform/render/Render.h"
#include "platform/services/Services.h"
#include "snake/Death.h"
#include "snake/Snake.h"
#include "snake/SnakePartEntity.h"
#include "util/GameEvents.h"

void SnakeMoneyEater::Fields(FieldVisitor& v) {
  v("_foodForTestOnly", _foodForTestOnly);
  v("_selfMeshFiler", _selfMeshFiler);
  v("_selfCollider", _selfCollider);
  v("_snake", _snake);
}

// The three sibling references are looked up again here, replacing whatever Fields put in them;
// only _foodForTestOnly keeps its configured value.
void SnakeMoneyEater::Awake() {
  _selfMeshFiler = Ref<MeshFilter>(GetComponent<MeshFilter>());
  _selfCollider = Ref<BoxCollider>(GetComponent<BoxCollider>());
  _snake = Ref<Snake>(GetComponent<Snake>());
}

void SnakeMoneyEater::RecalculateFilterAndCollider(MeshFilter& filter, BoxCollider& boxcol) {
  _selfMeshFiler->mesh = filter.mesh;
  // The size is overwritten, not multiplied onto the previous one, so repeated calls do not add
  // up: a box of 1 x 0.5 x 2 at local scale 1.5 gives 1.5 x 0.75 x 3 each time.
  _selfCollider->size = boxcol.size * boxcol.transform.LocalScale();
}

void SnakeMoneyEater::OnTriggerEnter(BoxCollider& other) {
  // Colliders on other layers are ignored quietly, while a wallet layer without a wallet component
  // is a setup error and throws.
  if (other.gameObject.LayerName() != "SnakeFood") return;
  auto* food = other.gameObject.GetComponent<SnakePartEntity>();
  if (!food)
    throw DataError(other.gameObject.Describe() + " is on the layer \"SnakeFood\" but has no SnakePartEntity");
  // GetMainPart sorts the chain first, so the food is measured against the largest digit. The test
  // is strict: with a head of 8, food of 8 is eaten and food of 16 kills.
  if (food->PartDigit() > _snake->GetMainPart().PartDigit()) {
    SDKwarapper::DesignEventVexo("DeathByBiggerWallet", static_cast<float>(PrefsWrapper::Level()));
    GameEvent<game_events::KilledBy>::Raise({food->PartDigit(), _snake->GetMainPart().PartDigit()});
    auto* death = GetComponent<Death>();
    if (!death) throw MissingReferenceError(Describe() + ": the snake has no Death component");
    death->DeathFail(1.0f);
    return;  // the deadly wallet stays where it lies
  }
  Haptics::Light();
  GameEvent<game_events::FoodEaten>::Raise({food->PartDigit(), food->transform.Position()});
  StartRoutine(_snake->OnPartEated(Ref<SnakePartEntity>(food)));
  Destroy(food->gameObject);
}

// The test wallet goes straight to the eat routine without the comparison in OnTriggerEnter, so
// even one bigger than the head does not kill.
void SnakeMoneyEater::Update() {
  if (!Input::GetKeyDown(Key::Y)) return;
  GameObject& copy = Instantiate(_foodForTestOnly->gameObject, Vector3{10, 10, 10}, Quaternion{1, 0, 0, 0});
  auto* food = copy.GetComponent<SnakePartEntity>();
  StartRoutine(_snake->OnPartEated(Ref<SnakePartEntity>(food)));
  Destroy(copy);
}
