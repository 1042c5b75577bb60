// Shared test entry point: SDL's dummy audio driver and no stray data folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/RegisterGame.h"

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  RegisterGame();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
