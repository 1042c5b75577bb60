// A small screen canvas built in a few lines, and pointer frames for driving it.
#pragma once

#include "TestEngine.h"
#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UI.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

/// Records which of its actions a button called, in order (registered in pointer_test.cpp
/// with the actions First and Second).
class ClickRecorder : public Component {
 public:
  std::vector<std::string> calls;
  void First() { calls.push_back("First"); }
  void Second() { calls.push_back("Second"); }
  void Fail() { throw std::runtime_error("the menu's target is gone"); }
};

/// The strict test engine on a screen of `width` x `height` pixels.
inline EngineConfig TestConfig(int width = 1080, int height = 1920) {
  EngineConfig config = StrictEngineConfig(7);
  config.screenWidth = width;
  config.screenHeight = height;
  return config;
}

inline FrameInput Pointer(bool down, bool held, bool up, Vector2 position) {
  FrameInput input;
  input.pointerWentDown = down;
  input.pointerHeld = held;
  input.pointerWentUp = up;
  input.pointerPosition = position;
  return input;
}

class UiTest : public ::testing::Test {
 protected:
  Engine engine{TestConfig()};

  static GameObject& MakeCanvas(int sortingOrder = 0) {
    GameObject& go = GameObject::Create("Canvas");
    go.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return go;
  }

  /// A centre-anchored element of `size` canvas units at `position` from its parent's centre.
  static GameObject& MakeElement(GameObject& parent, std::string name, Vector2 position, Vector2 size) {
    GameObject& go = GameObject::Create(std::move(name));
    go.transform.SetParent(&parent.transform, false);
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return go;
  }

  /// An element stretched over the whole of its parent.
  static GameObject& MakeStretched(GameObject& parent, std::string name) {
    GameObject& go = MakeElement(parent, std::move(name), {0, 0}, {0, 0});
    RectTransform& rect = *go.GetComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    return go;
  }

  void Press(Vector2 p) { engine.Frame(1.0f / 60, Pointer(true, true, false, p)); }
  void Hold(Vector2 p) { engine.Frame(1.0f / 60, Pointer(false, true, false, p)); }
  void Release(Vector2 p) { engine.Frame(1.0f / 60, Pointer(false, false, true, p)); }
  void Tap(Vector2 p) {
    Press(p);
    Release(p);
  }
};
