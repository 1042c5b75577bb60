// Test components with one field of every kind the visitor knows.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Transform.h"

#include <string>
#include <vector>

class Probe : public Component {
 public:
  enum class Mode { Walk, Run, Swim };
  struct Row {
    int digit = 2;
    float scale = 1;
    Prefab prefab;
    void Fields(FieldVisitor& v) {
      v("digit", digit);
      v("prefab", prefab);
      v("scale", scale);
    }
  };

  bool flag = false;
  int count = 0;
  std::int64_t big = 0;
  float speed = 1;
  std::string label;
  Vector2 size{0, 0};
  Vector3 offset{0, 0, 0};
  Vector4 extra{0, 0, 0, 0};
  Quaternion turn{1, 0, 0, 0};
  Color tint;
  Mode mode = Mode::Walk;
  Prefab spawn;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Probe> buddy;
  std::vector<int> numbers;
  std::vector<Row> rows;
  std::vector<Ref<GameObject>> friends;
  std::vector<ActionRef> onClick;
  int pings = 0;

  void Ping() { ++pings; }
  void Fields(FieldVisitor& v) override;
};

/// A second type, for "#id/Type" references.
class Other : public Component {
 public:
  int value = 0;
  void Fields(FieldVisitor& v) override { v("value", value); }
};

/// Reads its reference in Awake: the loader must have resolved it by then.
class AwakeReader : public Component {
 public:
  Ref<Other> other;
  int seen = -1;
  void Awake() override { seen = other->value; }
  void Fields(FieldVisitor& v) override { v("other", other); }
};
