/*
 * Holds no state of its own: every getter asks Prefs again and every setter hands its value
 * straight on. A getter and its setter must name the same key, or a written value is never read
 * back. Range checks sit apart, in CarriedDigit and Offset, so callers of the plain getters get
 * the stored number as it is.
 */
#include "persistence/PrefsWrapper.h"

#include "platform/services/Services.h"

#include <limits>
#include <string>

// Reads never write the default back: a fresh install keeps an empty store.
int PrefsWrapper::Level() { return Prefs::GetInt("Level", 1); }
void PrefsWrapper::SetLevel(int value) { Prefs::SetInt("Level", value); }
int PrefsWrapper::MaxLevelReached() { return Prefs::GetInt("MaxLevelReached", 1); }
void PrefsWrapper::SetMaxLevelReached(int value) { Prefs::SetInt("MaxLevelReached", value); }
int PrefsWrapper::LastLevelDigit() { return Prefs::GetInt("LastLevelDigit", 2); }

int PrefsWrapper::CarriedDigit() {
  const int stored = LastLevelDigit();
  // A power of two has one bit set, so 8 & 7 is 0 while 12 & 11 leaves 8. Testing for 2 first also
  // keeps the subtraction from overflowing on the lowest int.
  const bool powerOfTwo = stored >= 2 && (stored & (stored - 1)) == 0;
  if (powerOfTwo && stored <= kMaxCarriedDigit) return stored;
  const int used = powerOfTwo ? kMaxCarriedDigit : 2;
  // The store is not corrected, so each call logs again until a valid digit is set.
  Debug::Log("LastLevelDigit " + std::to_string(stored) + " is not a head digit (a power of two from 2 to " +
             std::to_string(kMaxCarriedDigit) + "); the level starts with " + std::to_string(used));
  return used;
}
void PrefsWrapper::SetLastLevelDigit(int value) { Prefs::SetInt("LastLevelDigit", value); }
int PrefsWrapper::Diamonds() { return Prefs::GetInt("Diamond", 0); }
void PrefsWrapper::SetDiamonds(int value) { Prefs::SetInt("Diamond", value); }

// Any value but 0 counts as shown: a hand-edited 2 must not bring the warning back.
bool PrefsWrapper::BiggerWarningShown() { return Prefs::GetInt("BiggerWarningShown", 0) != 0; }
void PrefsWrapper::SetBiggerWarningShown(bool shown) { Prefs::SetInt("BiggerWarningShown", shown ? 1 : 0); }

// Setting bit 0 on reading too covers a stored 6, which comes back as 7.
int PrefsWrapper::LooksOwned() { return Prefs::GetInt("LooksOwned", 1) | 1; }
void PrefsWrapper::SetLooksOwned(int bits) { Prefs::SetInt("LooksOwned", bits | 1); }
int PrefsWrapper::LookChosen() { return Prefs::GetInt("LookChosen", 0); }
void PrefsWrapper::SetLookChosen(int index) { Prefs::SetInt("LookChosen", index); }

int PrefsWrapper::Offset(int value, int delta) {
  // Widening before adding matters: the int maximum plus 1 would overflow as int.
  const long long sum = static_cast<long long>(value) + delta;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}
