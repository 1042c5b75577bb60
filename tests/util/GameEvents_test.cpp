#include "util/GameEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Event types of this file alone: their listener lists are no other test's.
struct Pinged {
  int value = 0;
};
struct Unheard {};

std::string g_heard;
void First(const Pinged& p) { g_heard += "first:" + std::to_string(p.value) + ";"; }
void Second(const Pinged& p) { g_heard += "second:" + std::to_string(p.value) + ";"; }

TEST(GameEvents, ListenersHearEveryRaiseInTheOrderTheyWereAddedAndOnceEach) {
  g_heard.clear();
  GameEvent<Pinged>::Listen(First);
  GameEvent<Pinged>::Listen(Second);
  GameEvent<Pinged>::Listen(First);  // a second register call adds nothing
  GameEvent<Pinged>::Raise({7});
  GameEvent<Pinged>::Raise({8});
  EXPECT_EQ(g_heard, "first:7;second:7;first:8;second:8;");
}

TEST(GameEvents, AnEventNobodyListensToIsRaisedQuietly) {
  g_heard.clear();
  GameEvent<Unheard>::Raise();
  EXPECT_EQ(g_heard, "");
}

}  // namespace
