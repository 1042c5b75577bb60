// The engine's precondition checks: a failed one names what failed and where, then
// aborts; the dispatch walks refuse to have components taken out from under them.
#include "CoreFixture.h"

#include "platform/base/Assert.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

namespace {

// What an engine change that purged the dead in the middle of a frame would do.
class PurgesDuringItsUpdate : public Component {
 public:
  void Update() override {
    engine_internal::S().somethingDied = true;
    engine_internal::PurgeDead(false);
  }
};

}  // namespace

TEST(TallyAssert, AFailedCheckPrintsWhatAndWhereThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TALLY_ASSERT(2 + 2 == 5, "sums differ"),
               "Assertion failed: 2 \\+ 2 == 5: sums differ \\(.*assert_test\\.cpp:[0-9]+\\)");
  TALLY_ASSERT(2 + 2 == 4, "sums differ");  // a check that holds does nothing
}

TEST_F(CoreTest, TakingComponentsOutOfTheDispatchListsDuringADispatchAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  GameObject::Create("Purger").AddComponent<PurgesDuringItsUpdate>();
  EXPECT_DEATH(engine.Frame(kStep), "components taken out of the dispatch lists during a dispatch");
}

TEST_F(CoreTest, ThePurgeAtTheEndOfTheFrameIsOutsideEveryDispatch) {
  GameObject& doomed = GameObject::Create("Doomed");
  Ref<GameObject> handle(doomed);
  Destroy(doomed);
  engine.Frame(kStep);
  EXPECT_FALSE(handle);
  EXPECT_EQ(engine_internal::S().dispatching, 0);
}
