// Shared pieces of the toolbox tests: a strict in-memory engine with a fixed seed, and
// small helpers to build objects at positions.
#pragma once

#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class UtilTest : public StrictEngineTest {
 protected:
  UtilTest() : StrictEngineTest(StrictEngineConfig(11)) {}
  /// One physics step per frame.
  static constexpr float kStep = 0.02f;

  GameObject& At(Vector3 position, const std::string& name = "Obj") {
    GameObject& o = GameObject::Create(name);
    o.transform.SetPosition(position);
    return o;
  }
  std::vector<Ref<GameObject>> AtAll(const std::vector<Vector3>& positions) {
    std::vector<Ref<GameObject>> out;
    for (std::size_t i = 0; i < positions.size(); ++i) out.emplace_back(At(positions[i], "Obj" + std::to_string(i)));
    return out;
  }
};
