// Shared pieces of the toolbox tests: a strict in-memory engine with a fixed seed, and
// small helpers to build objects at positions.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class UtilTest : public ::testing::Test {
 protected:
  static EngineConfig Strict() {
    EngineConfig c;
    c.strict = true;
    c.inMemoryServices = true;
    c.echoLogToStderr = false;
    c.seedGiven = true;
    c.seed = 11;
    return c;
  }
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

 private:
  std::optional<Engine> _engine{std::in_place, Strict()};

 protected:
  Engine& engine = *_engine;
};
