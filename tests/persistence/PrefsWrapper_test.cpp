// The four stored integers: each property reads and writes exactly its key, with its
// default, so progress written by one build is found by the next.
#include "TestEngine.h"
#include "persistence/PrefsWrapper.h"

#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <string>

TEST(PrefsWrapper, EachPropertyIsItsOwnKeyWithItsDefault) {
  Engine engine(StrictEngineConfig(kClockSeed));
  struct Case {
    const char* key;
    int fallback;
    int (*read)();
    void (*write)(int);
  } cases[] = {{"Level", 1, &PrefsWrapper::Level, &PrefsWrapper::SetLevel},
               {"MaxLevelReached", 1, &PrefsWrapper::MaxLevelReached, &PrefsWrapper::SetMaxLevelReached},
               {"LastLevelDigit", 2, &PrefsWrapper::LastLevelDigit, &PrefsWrapper::SetLastLevelDigit},
               {"Diamond", 0, &PrefsWrapper::Diamonds, &PrefsWrapper::SetDiamonds}};
  int value = 40;
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(), c.fallback) << c.key << ": the default";
    EXPECT_FALSE(Prefs::HasKey(c.key)) << c.key << ": reading writes nothing";
    c.write(++value);
    EXPECT_EQ(Prefs::GetInt(c.key, -1), value) << c.key << ": written under its own key";
    Prefs::SetInt(c.key, value + 100);
    EXPECT_EQ(c.read(), value + 100) << c.key << ": read from its own key";
  }
}
