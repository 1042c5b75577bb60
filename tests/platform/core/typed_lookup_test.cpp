// Lookups by type through the typed registry: a base type finds every derived type in
// creation order, types met before or after the first query, components that come, go and
// are switched off, and the per-object lookups down and up the hierarchy.
#include "CoreFixture.h"

#include <string>
#include <vector>

namespace {

class Pickup : public Component {};
class Coin final : public Pickup {};
class Gem final : public Pickup {};
class Unrelated final : public Component {};

std::vector<std::string> Names(const std::vector<Pickup*>& found) {
  std::vector<std::string> names;
  for (Pickup* p : found) names.push_back(p->gameObject.name);
  return names;
}

TEST_F(CoreTest, FindObjectsOfTypeMergesEveryDerivedTypeInCreationOrder) {
  // Asked before any Gem exists: the type is decided when one appears.
  EXPECT_TRUE(FindObjectsOfType<Pickup>().empty());
  GameObject::Create("c1").AddComponent<Coin>();
  GameObject::Create("u").AddComponent<Unrelated>();
  GameObject& g1 = GameObject::Create("g1");
  g1.AddComponent<Gem>();
  GameObject::Create("c2").AddComponent<Coin>();
  GameObject& g2 = GameObject::Create("g2");
  g2.AddComponent<Gem>();
  EXPECT_EQ(Names(FindObjectsOfType<Pickup>()), (std::vector<std::string>{"c1", "g1", "c2", "g2"}));
  EXPECT_EQ(FindObjectsOfType<Gem>().size(), 2u);
  EXPECT_EQ(FindObjectOfType<Pickup>()->gameObject.name, "c1");

  g1.SetActive(false);
  Destroy(g2);
  EXPECT_EQ(Names(FindObjectsOfType<Pickup>()), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(Names(FindObjectsOfType<Pickup>(true)), (std::vector<std::string>{"c1", "g1", "c2"}))
      << "a marked object is left out even with includeInactive";
  engine.RunFrames(1);
  GameObject::Create("g3").AddComponent<Gem>();
  EXPECT_EQ(Names(FindObjectsOfType<Pickup>(true)), (std::vector<std::string>{"c1", "g1", "c2", "g3"}));
  EXPECT_EQ(FindObjectsOfType<Transform>(true).size(), 5u) << "five objects left, one Transform each";
}

TEST_F(CoreTest, ComponentLookupsOnObjectsMatchDerivedTypes) {
  GameObject& root = GameObject::Create("root");
  root.AddComponent<Unrelated>();
  Coin& coin = root.AddComponent<Coin>();
  GameObject& child = GameObject::Create("child");
  child.transform.SetParent(&root.transform, false);
  Gem& gem = child.AddComponent<Gem>();
  GameObject& hidden = GameObject::Create("hidden");
  hidden.transform.SetParent(&child.transform, false);
  Coin& deep = hidden.AddComponent<Coin>();
  hidden.SetActive(false);

  EXPECT_EQ(root.GetComponent<Pickup>(), &coin);
  EXPECT_EQ(root.GetComponent<Gem>(), nullptr);
  EXPECT_EQ(hidden.GetComponentInParent<Gem>(), &gem);
  EXPECT_EQ(root.GetComponentsInChildren<Pickup>(), (std::vector<Pickup*>{&coin, &gem}));
  EXPECT_EQ(root.GetComponentsInChildren<Pickup>(true), (std::vector<Pickup*>{&coin, &gem, &deep}));
  EXPECT_EQ(child.GetComponentInChildren<Coin>(true), &deep);
  EXPECT_EQ(child.GetComponentInChildren<Coin>(), nullptr);
}

class Jewel : public Component {};
class Ruby final : public Jewel {};
class Opal final : public Jewel {};

// A type is judged from its first instance; one met earlier whose list is empty when the
// base type is asked for must still be found once a component of it comes back.
TEST(TypedLookup, ATypeWithoutInstancesIsFoundWhenOneComesBack) {
  {
    Engine first(StrictEngineConfig());
    GameObject::Create("r").AddComponent<Ruby>();
  }
  Engine engine(StrictEngineConfig());
  EXPECT_TRUE(FindObjectsOfType<Jewel>().empty()) << "a Ruby lived only in the engine before";
  GameObject& o = GameObject::Create("o");
  o.AddComponent<Opal>();
  Destroy(o);
  engine.RunFrames(1);
  EXPECT_TRUE(FindObjectsOfType<Jewel>().empty()) << "the Opal is gone";
  GameObject::Create("r2").AddComponent<Ruby>();
  GameObject::Create("o2").AddComponent<Opal>();
  ASSERT_EQ(FindObjectsOfType<Jewel>().size(), 2u);
  EXPECT_EQ(FindObjectsOfType<Jewel>()[0]->gameObject.name, "r2");
  EXPECT_EQ(FindObjectOfType<Jewel>()->gameObject.name, "r2");
}

}  // namespace
