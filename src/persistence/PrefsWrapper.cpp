#include "persistence/PrefsWrapper.h"

#include "platform/services/Services.h"

#include <limits>

// Reads never write the default back: a fresh install keeps an empty store.
int PrefsWrapper::Level() { return Prefs::GetInt("Level", 1); }
void PrefsWrapper::SetLevel(int value) { Prefs::SetInt("Level", value); }
int PrefsWrapper::MaxLevelReached() { return Prefs::GetInt("MaxLevelReached", 1); }
void PrefsWrapper::SetMaxLevelReached(int value) { Prefs::SetInt("MaxLevelReached", value); }
int PrefsWrapper::LastLevelDigit() { return Prefs::GetInt("LastLevelDigit", 2); }
void PrefsWrapper::SetLastLevelDigit(int value) { Prefs::SetInt("LastLevelDigit", value); }
int PrefsWrapper::Diamonds() { return Prefs::GetInt("Diamond", 0); }
void PrefsWrapper::SetDiamonds(int value) { Prefs::SetInt("Diamond", value); }

int PrefsWrapper::Offset(int value, int delta) {
  const long long sum = static_cast<long long>(value) + delta;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}
