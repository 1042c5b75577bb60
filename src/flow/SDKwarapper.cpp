#include "flow/SDKwarapper.h"

#include "platform/services/Services.h"

void SDKwarapper::DesignEventVexo(std::string_view eventName, float eventValue) {
  Analytics::DesignEvent(eventName, eventValue);
}

void SDKwarapper::LevelComplitedVEXO(int level) { DesignEventVexo("LevelCompleted", static_cast<float>(level)); }

void SDKwarapper::LevelFailedVEXO(int level) { DesignEventVexo("LevelFailed", static_cast<float>(level)); }

Routine SDKwarapper::TryToLogLevelStartEventVEXO(int level) {
  // No limit on the wait: the routine lives as long as the component that runs it.
  while (!Analytics::IsInitialized()) co_await NextFrame{};
  Analytics::LevelStarted(level);
}
