// The scene-singleton template under each of its rules: who keeps the instance when a
// second copy wakes, what happens to the newcomer's object, letting go on destruction,
// and the error of an Instance() that finds none.
#include "CoreFixture.h"

#include "platform/core/SceneSingleton.h"

#include <string>
#include <typeinfo>

namespace {

constexpr float kFrame = 0.02f;

class FirstStaysService : public Component, public SceneSingleton<FirstStaysService> {
 public:
  bool claimed = false;
  void Awake() override { claimed = ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
};

class ObjectKeptService : public Component,
                          public SceneSingleton<ObjectKeptService, SingletonRule::FirstStaysObjectKept> {
 public:
  bool claimed = false;
  void Awake() override { claimed = ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
};

class NewestWinsService : public Component, public SceneSingleton<NewestWinsService, SingletonRule::NewestWins> {
 public:
  static constexpr const char* kMissingInstanceMessage = "no newest service; every test scene needs one";
  bool claimed = false;
  void Awake() override { claimed = ClaimInstance(); }
  void OnDestroy() override { ReleaseInstance(); }
};

struct SecondCopy {
  bool claimed;          // what the newcomer's ClaimInstance said
  bool firstKeeps;       // Instance() is still the first copy
  bool newcomerRemoved;  // the newcomer's object (and its child) is gone after the frame
};

// Two copies, the second on an object with a child; then the instance is destroyed.
template <class T> void CheckRule(Engine& engine, const SecondCopy& want) {
  GameObject& firstObject = GameObject::Create("First");
  T& first = firstObject.AddComponent<T>();
  EXPECT_TRUE(first.claimed);
  EXPECT_EQ(&T::Instance(), &first);

  GameObject& secondObject = GameObject::Create("Second");
  GameObject& child = GameObject::Create("SecondChild");
  child.transform.SetParent(&secondObject.transform);
  T& second = secondObject.AddComponent<T>();
  Ref<GameObject> secondHandle(secondObject), childHandle(child), firstHandle(firstObject);
  EXPECT_EQ(second.claimed, want.claimed);
  engine.Frame(kFrame);

  EXPECT_TRUE(firstHandle) << "no rule removes the copy that was there first";
  EXPECT_EQ(!secondHandle, want.newcomerRemoved);
  EXPECT_EQ(!childHandle, want.newcomerRemoved);
  T* keeper = want.firstKeeps ? &first : &second;
  ASSERT_EQ(T::InstanceOrNull(), keeper);

  // The instance lets go when destroyed; the other copy (if any is left) does not step in.
  Destroy(keeper->gameObject);
  engine.Frame(kFrame);
  EXPECT_FALSE(T::HasInstance());
  EXPECT_EQ(T::InstanceOrNull(), nullptr);
  EXPECT_THROW(T::Instance(), MissingReferenceError);

  // ... and the next copy to wake takes it.
  T& third = GameObject::Create("Third").AddComponent<T>();
  EXPECT_TRUE(third.claimed);
  EXPECT_EQ(&T::Instance(), &third);
}

TEST_F(CoreTest, EachSingletonRuleSettlesASecondCopyItsOwnWay) {
  {
    SCOPED_TRACE("FirstStays");
    CheckRule<FirstStaysService>(engine, {.claimed = false, .firstKeeps = true, .newcomerRemoved = true});
  }
  {
    SCOPED_TRACE("FirstStaysObjectKept");
    CheckRule<ObjectKeptService>(engine, {.claimed = false, .firstKeeps = true, .newcomerRemoved = false});
  }
  {
    SCOPED_TRACE("NewestWins");
    CheckRule<NewestWinsService>(engine, {.claimed = true, .firstKeeps = false, .newcomerRemoved = false});
  }
}

std::string MessageOf(void (*call)()) {
  try {
    call();
  } catch (const MissingReferenceError& e) {
    return e.what();
  }
  return "";
}

TEST_F(CoreTest, AnInstanceThatIsMissingSaysWhichAndOutlivesNoEngine) {
  const std::string name = DemangledTypeName(typeid(FirstStaysService).name());  // in a namespace here
  EXPECT_EQ(MessageOf([] { FirstStaysService::Instance(); }), name + "::Instance: no " + name + " is loaded");
  EXPECT_EQ(MessageOf([] { NewestWinsService::Instance(); }), "no newest service; every test scene needs one");

  GameObject::Create("Service").AddComponent<FirstStaysService>();
  ASSERT_TRUE(FirstStaysService::HasInstance());
  Restart(Strict());  // the engine's objects go with it, and so does the instance
  EXPECT_FALSE(FirstStaysService::HasInstance());
  FirstStaysService& next = GameObject::Create("Service").AddComponent<FirstStaysService>();
  EXPECT_TRUE(next.claimed);
}

}  // namespace
