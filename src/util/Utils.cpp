// The toolbox's non-template members. The searches tolerate destroyed entries because
// their lists (robbers, targets) lose members while a level runs.
#include "util/Utils.h"

#include "platform/engine/Engine.h"
#include "platform/render/Render.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

Tween Utils::MoveToDynamic(Transform& source, Transform& toTransform, float duration) {
  // A tween kind of its own: a merge starts one in a frame that may make nothing else, and
  // the value tween it used to be needed three heap blocks for its progress and handles.
  return Tweens::MoveOnto(source, toTransform, duration);
}

GameObject* Utils::GetNearestObjectToPoint(Vector3 point, std::vector<Ref<GameObject>>& objects) {
  GameObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < objects.size();) {
    GameObject* candidate = objects[i].Get();
    if (!candidate) {
      // The entry that moves into this place is examined next.
      objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const Vector3 d = candidate->transform.Position() - point;
    const float distance = glm::dot(d, d);
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
    ++i;
  }
  return best;
}

GameObject* Utils::GetNearestObjectToPoint(Vector3 point, std::vector<Ref<GameObject>>* objects) {
  if (!objects) return nullptr;
  return GetNearestObjectToPoint(point, *objects);
}

std::optional<std::vector<Ref<GameObject>>> Utils::GetObjectsInRadius(Vector3 center,
                                                                      const std::vector<Ref<GameObject>>& objects,
                                                                      float radius) {
  if (objects.empty()) return std::nullopt;
  std::vector<Ref<GameObject>> inside;
  const float radiusSquared = radius * radius;
  for (const auto& object : objects) {
    GameObject* o = object.Get();
    if (!o) continue;  // gone objects have no position; the nearest search drops them anyway
    const Vector3 d = o->transform.Position() - center;
    if (glm::dot(d, d) < radiusSquared) inside.push_back(object);
  }
  return inside;
}

GameObject* Utils::GetNearestObjectInRadius(Vector3 center, const std::vector<Ref<GameObject>>& objects,
                                            float radius) {
  auto inside = GetObjectsInRadius(center, objects, radius);
  return GetNearestObjectToPoint(center, inside ? &*inside : nullptr);
}

Vector3 Utils::GetGeometicCenterOfObjects(const std::vector<Ref<GameObject>>& objects) {
  if (objects.empty()) return {0, 0, 0};
  if (objects.size() == 1) return objects[0]->transform.Position();
  // The box starts at the first object whatever its active flag, so an inactive first
  // object still pulls the centre; later inactive ones do not.
  Vector3 lo = objects[0]->transform.Position();
  Vector3 hi = lo;
  for (const auto& object : objects) {
    if (!object->ActiveSelf()) continue;
    const Vector3 p = object->transform.Position();
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return (lo + hi) * 0.5f;
}

std::vector<Ref<Transform>> Utils::GetAllChildren(Transform& parent) {
  std::vector<Ref<Transform>> children;
  children.reserve(parent.Children().size());
  for (Transform* child : parent.Children()) children.emplace_back(child);
  return children;
}

void Utils::SetMeshObjMesh(GameObject& objToSetMesh, std::string_view mesh) {
  if (auto* filter = objToSetMesh.GetComponent<MeshFilter>()) filter->mesh = std::string(mesh);
}

void Utils::Ex(GameObject& objToSetMesh, std::string_view mesh) { SetMeshObjMesh(objToSetMesh, mesh); }

void Utils::SetMeshObjObj(GameObject& objToSetMesh, const GameObject& objDonor) {
  const auto* donor = objDonor.GetComponent<MeshFilter>();
  if (!donor)
    throw MissingReferenceError("Utils::SetMeshObjObj: the donor " + objDonor.Describe() +
                                " has no MeshFilter to take a mesh from.");
  if (auto* filter = objToSetMesh.GetComponent<MeshFilter>()) filter->mesh = donor->mesh;
}

void Utils::SetLayer(Transform& trfrmLayerSetTo, std::string_view layer) {
  trfrmLayerSetTo.gameObject.SetLayer(layer);
}

int Utils::GetLayerInt(std::string_view layer) { return Engine::Current().Project().LayerIndex(layer); }

int Utils::FrameDelayMilliseconds() {
  // The frame time is a float: 0.02 s is stored as 0.0199999996, which a plain cut would
  // turn into 19 ms. A tenth of a microsecond of slack absorbs that and nothing a real
  // frame time could mean (16.7 ms still gives 16).
  return static_cast<int>(std::floor(static_cast<double>(Time::DeltaTime()) * 1000.0 + 1e-4));
}

WaitForSecondsRealtime Utils::FrameDelay() {
  return WaitForSecondsRealtime{static_cast<float>(FrameDelayMilliseconds()) / 1000.0f};
}

float Utils::GetRandomOfTwoFloats(float a, float b) { return Random::Range(0, 2) == 0 ? a : b; }

float Utils::GetRandomNumberFromBoardes(float minStart, float minEnd, float maxStart, float maxEnd) {
  const float x = Random::Range(minStart, minEnd);
  const float y = Random::Range(maxStart, maxEnd);
  return Random::Range(0, 2) == 0 ? x : y;
}

std::vector<int> Utils::DivideIntNumberToPieces(int number, const std::vector<ChancedPair<int>>& chances) {
  std::vector<int> pieces;
  if (number < 1) return pieces;

  // Refuse lists the loop could never finish with: a negative weight can make the walk
  // choose nothing (a piece of 0 for ever), a negative piece makes the rest grow, and a
  // list without a drawable piece of at least 1 never shrinks the number. With all
  // weights 0 the draw is always 0 and so always picks the first pair.
  bool allZero = true;
  bool canShrink = false;
  for (const auto& pair : chances) {
    if (!(pair.Weight() >= 0))
      throw std::invalid_argument("Utils::DivideIntNumberToPieces: a chance has the weight " +
                                  std::to_string(pair.Weight()) + "; weights must be 0 or more.");
    if (pair.Weight() > 0) {
      allZero = false;
      if (pair.Value() < 0)
        throw std::invalid_argument("Utils::DivideIntNumberToPieces: the piece " + std::to_string(pair.Value()) +
                                    " can be drawn; pieces must be 0 or more.");
      if (pair.Value() >= 1) canShrink = true;
    }
  }
  if (allZero && !chances.empty()) {
    if (chances.front().Value() < 0)
      throw std::invalid_argument("Utils::DivideIntNumberToPieces: the piece " +
                                  std::to_string(chances.front().Value()) + " can be drawn; pieces must be 0 or more.");
    canShrink = chances.front().Value() >= 1;
  }
  if (!canShrink)
    throw std::invalid_argument(
        "Utils::DivideIntNumberToPieces: the chances cannot yield a piece of 1 or more, so the number would "
        "never be used up; give at least one pair with a positive weight and a value of 1 or more.");

  while (number >= 1) {
    const int piece = GetRandomObject(chances);
    const int rest = number - piece;
    pieces.push_back(rest < 0 ? number : piece);
    number = rest;
  }
  return pieces;
}

void Utils::DrawLine(Vector3 p1, Vector3 p2, float width) {
  const int n = static_cast<int>(std::ceil(width));
  if (n <= 0) return;
  if (n == 1) {
    Debug::DrawLine(p1, p2);
    return;
  }
  const Camera* camera = Camera::Main();
  if (!camera) return;
  const Vector3 d = Math::Normalized(p2 - p1);
  const Vector3 c = Math::Normalized(camera->transform.Position() - p1);
  const Vector3 across = glm::cross(d, c);
  for (int i = 0; i < n; ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f;
    const Vector3 offset = across * width * s;
    Debug::DrawLine(p1 + offset, p2 + offset);
  }
}
