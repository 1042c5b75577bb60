#include "persistence/PrefsWrapper.h"

#include "platform/Services.h"

// Reads never write the default back: a fresh install keeps an empty store.
int PrefsWrapper::Level() { return Prefs::GetInt("Level", 1); }
void PrefsWrapper::SetLevel(int value) { Prefs::SetInt("Level", value); }
int PrefsWrapper::MaxLevelReached() { return Prefs::GetInt("MaxLevelReached", 1); }
void PrefsWrapper::SetMaxLevelReached(int value) { Prefs::SetInt("MaxLevelReached", value); }
int PrefsWrapper::LastLevelDigit() { return Prefs::GetInt("LastLevelDigit", 2); }
void PrefsWrapper::SetLastLevelDigit(int value) { Prefs::SetInt("LastLevelDigit", value); }
int PrefsWrapper::Diamonds() { return Prefs::GetInt("Diamond", 0); }
void PrefsWrapper::SetDiamonds(int value) { Prefs::SetInt("Diamond", value); }
