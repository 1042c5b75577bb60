// A seeded churn of creation, destruction, activation, re-parenting, enabling and routines
// over many frames: every handle must agree with what was destroyed, and (under the
// sanitizers) nothing may touch freed memory.
#include "CoreFixture.h"

#include <random>

namespace {

Routine Wander(int* resumes, int waits) {
  for (int i = 0; i < waits; ++i) {
    switch (i % 3) {
      case 0: co_await NextFrame{}; break;
      case 1: co_await WaitForFixedUpdate{}; break;
      default: co_await WaitForSeconds{0.03f}; break;
    }
    ++*resumes;
  }
}

class Churner : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++updates; }
};

}  // namespace

TEST_F(CoreTest, SeededChurnKeepsHandlesAndListsConsistent) {
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Ref<GameObject>> objects;
  int resumes = 0;
  int destroyedSeen = 0;

  for (int frame = 0; frame < 400; ++frame) {
    for (int op = 0; op < 12; ++op) {
      // Keep only live handles to act on; the others must stay false for good.
      std::erase_if(objects, [&](const Ref<GameObject>& r) {
        if (r) return false;
        ++destroyedSeen;
        return true;
      });
      int kind = pick(9);
      if (objects.empty() || kind == 0) {
        GameObject& o = GameObject::Create("Churn");
        o.AddComponent<Churner>();
        objects.emplace_back(o);
        continue;
      }
      GameObject& o = *objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
      if (o.IsDestroyMarked()) continue;
      GameObject& other = *objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
      switch (kind) {
        case 1: Destroy(o, pick(2) ? 0.0f : 0.05f); break;
        case 2: o.SetActive(!o.ActiveSelf()); break;
        case 3:
          if (!other.IsDestroyMarked() && !other.transform.IsChildOf(o.transform))
            o.transform.SetParent(&other.transform, pick(2) == 0);
          break;
        case 4: o.transform.SetParent(nullptr); break;
        case 5:
          if (o.ActiveInHierarchy()) o.GetComponent<Churner>()->StartRoutine(Wander(&resumes, 1 + pick(6)));
          break;
        case 6: o.GetComponent<Churner>()->SetEnabled(pick(2) == 0); break;
        case 7: o.AddComponent<Churner>(); break;
        case 8:
          if (Churner* extra = o.GetComponents<Churner>().back(); extra && o.GetComponents<Churner>().size() > 1)
            Destroy(*extra);
          break;
      }
    }
    engine.Frame(pick(4) == 0 ? 0.05f : kStep);
  }
  engine.RunFrames(10, kStep);

  // Every component the engine still lists is alive, on a live object, and found by type.
  size_t listed = 0;
  for (Component* c : engine_detail::AllComponentsSnapshot()) {
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->Dead());
    ASSERT_TRUE(Ref<GameObject>(c->gameObject));
    ++listed;
  }
  size_t alive = 0;
  for (const auto& r : objects)
    if (r) alive += r->Components().size();
  EXPECT_GE(listed, alive);
  EXPECT_GT(destroyedSeen, 50) << "the churn destroyed things";
  EXPECT_GT(resumes, 100) << "and resumed routines";
}
